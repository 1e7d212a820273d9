// Turning frames upright: every rotation, with and without the mirror and a crop, against a
// reference that maps each output pixel back to its source pixel by the geometric definition.
#include "engine/media/video/FrameOrientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine::video {
namespace {

// A picture whose every pixel is distinct: (x, y, 7, 255); `pad` extra bytes a row.
std::vector<std::uint8_t> Numbered(int width, int height, int pad) {
    // With 5 pixels and a pad of 3 a row takes 23 bytes, so row 1 starts at byte 23 and not 20.
    // The filler 0xEE in the gap shows up as a wrong pixel if the stride is ignored.
    int stride = width * 4 + pad;
    std::vector<std::uint8_t> bytes(static_cast<size_t>(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bytes.data() + y * stride + x * 4;
            // The coordinates are stored in single bytes, so pixels stay distinct only up to 256 a
            // side.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
    return bytes;
}

// The source point under upright (u, v): rotate the upright picture back by `rotation` degrees
// counter-clockwise about its centre, in continuous coordinates (pixel centres at +0.5).
void Reference(const FrameOrientation& o, int width, int height, double u, double v, int& sx,
               int& sy) {
    bool turned = o.rotation == 90 || o.rotation == 270;
    double uw = turned ? height : width, uh = turned ? width : height;
    double cx = u - uw / 2, cy = v - uh / 2;  // y down
    // For a 5 x 3 source at 90, the upright top left centre (0.5, 0.5) is (-1, -2) from the middle
    // of the 3 x 5 result. Turned back it is (-2, 1), which lands on source pixel (0, 2), the
    // bottom left.
    double angle = -o.rotation * M_PI / 180;  // undo a clockwise turn
    double x = cx * std::cos(angle) - cy * std::sin(angle);
    double y = cx * std::sin(angle) + cy * std::cos(angle);
    // The points passed in are pixel centres and land on centres again, half a pixel from any
    // edge, so the small errors of cos and sin cannot tip floor into a neighbour.
    sx = static_cast<int>(std::floor(x + width / 2.0));
    sy = static_cast<int>(std::floor(y + height / 2.0));
}

TEST(FrameOrientation, EveryRotationMirrorAndCropMatchesTheGeometricReference) {
    struct Case {
        int width, height;
        FrameOrientation o;
        int outWidth, outHeight;
    };
    // The crop is measured on the turned picture: 8 x 4 at 90 is 4 x 8 upright and is cut to 4 x
    // 4. A fractional size is rounded, as 2 * 16 / 9 = 3.56 gives 4.
    const Case cases[] = {
        {5, 3, {0, false, 0}, 5, 3},         {5, 3, {90, false, 0}, 3, 5},
        {5, 3, {180, false, 0}, 5, 3},       {5, 3, {270, false, 0}, 3, 5},
        {5, 3, {0, true, 0}, 5, 3},          {5, 3, {90, true, 0}, 3, 5},
        {5, 3, {180, true, 0}, 5, 3},        {5, 3, {270, true, 0}, 3, 5},
        {8, 4, {0, false, 1.0}, 4, 4},       {8, 4, {90, true, 1.0}, 4, 4},
        {6, 6, {270, false, 2.0}, 6, 3},     {1, 1, {90, true, 0}, 1, 1},
        {7, 2, {180, true, 16.0 / 9}, 4, 2},
    };
    for (int pad : {0, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " rot " +
                         std::to_string(c.o.rotation) + (c.o.mirror ? " mirror" : "") + " crop " +
                         std::to_string(c.o.cropAspect) + " pad " + std::to_string(pad));
            auto source = Numbered(c.width, c.height, pad);
            VideoFrame out;
            Orient(source.data(), c.width, c.height, c.width * 4 + pad, c.o, out);
            int w = 0, h = 0;
            // OrientedSize must agree with what Orient really produces, since it gives the size
            // without any pixels.
            OrientedSize(c.o, c.width, c.height, w, h);
            ASSERT_EQ(out.width, c.outWidth);
            ASSERT_EQ(out.height, c.outHeight);
            EXPECT_EQ(w, c.outWidth);
            EXPECT_EQ(h, c.outHeight);
            bool turned = c.o.rotation == 90 || c.o.rotation == 270;
            int uw = turned ? c.height : c.width, uh = turned ? c.width : c.height;
            // The crop is centred, with an odd leftover going to the right or bottom: 7 columns
            // cut to 4 leave 3, so x0 = 1 and two are dropped on the right.
            int x0 = (uw - out.width) / 2, y0 = (uh - out.height) / 2;
            for (int y = 0; y < out.height; ++y) {
                for (int x = 0; x < out.width; ++x) {
                    // The mirror works inside the crop window and does not move it. In the 7 x 2
                    // case output column 0 reads upright column 1 + 3 = 4.
                    int ux = x0 + (c.o.mirror ? out.width - 1 - x : x);
                    int sx = 0, sy = 0;
                    Reference(c.o, c.width, c.height, ux + 0.5, y0 + y + 0.5, sx, sy);
                    // Output rows are packed with no gap, whatever the padding of the source.
                    const std::uint8_t* p = out.rgba.data() + (y * out.width + x) * 4;
                    ASSERT_EQ(p[0], sx) << "at " << x << "," << y;
                    ASSERT_EQ(p[1], sy) << "at " << x << "," << y;
                    ASSERT_EQ(p[2], 7);
                    ASSERT_EQ(p[3], 255);
                }
            }
        }
    }
}

TEST(FrameOrientation, OnlyQuarterTurnsAreRotations) {
    for (int degrees : {0, 90, 180, 270})
        EXPECT_TRUE(FrameOrientation::ValidRotation(degrees));
    // Angles are not normalised: 360 and -90 are refused although they equal 0 and 270 as turns.
    for (int degrees : {-90, 45, 360, 1})
        EXPECT_FALSE(FrameOrientation::ValidRotation(degrees));
    EXPECT_TRUE(FrameOrientation{}.Identity());
    // Having no rotation is not enough to be the identity, as a mirror alone still moves pixels.
    EXPECT_FALSE((FrameOrientation{0, true, 0}).Identity());
}

}  // namespace
}  // namespace engine::video
