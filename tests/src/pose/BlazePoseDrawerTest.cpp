// The debug drawer on a blank 200 x 100 texture (one container unit = 10 px): where the box and
// crop land for each aspect mode, lines leaving the texture or the container are cut at the edge,
// landmarks at or below the visibility threshold are not drawn, connections are drawn when either
// end is visible, and the world inset stays in its corner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Texture.h"
#include "src/pose/BlazePoseDrawer.h"

namespace sprout {
namespace {

using raster::Colour;

constexpr int kWidth = 200;
constexpr int kHeight = 100;

Colour At(const engine::Texture& t, int x, int y) {
    const std::uint8_t* p = t.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

int Count(const engine::Texture& t, Colour colour) {
    int n = 0;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x)
            n += At(t, x, y) == colour;
    }
    return n;
}

// Pixel (x, y) (top-down) as a bottom-up viewport position at its centre.
Vector4 Landmark(float x, float y, float visibility) {
    return {(x + 0.5f) / kWidth, 1 - (y + 0.5f) / kHeight, 0, visibility};
}

// Every landmark invisible, far from the pixels the tests look at.
PoseLandmarkDetect::Result HiddenLandmarks() {
    PoseLandmarkDetect::Result result;
    result.score = 1;
    result.viewportLandmarks.fill(Landmark(5, 95, 0));
    return result;
}

BlazePoseDrawer Drawer(AspectMode mode = AspectMode::None) {
    BlazePoseDrawer::Options options;
    options.aspectMode = mode;
    return BlazePoseDrawer(options);
}

TEST(BlazePoseDrawer, PutsTheBoxEdgesOnThePixelsOfTheDetection) {
    const Colour green = BlazePoseDrawer::kDetectionColour;
    // Edges through the centres of columns 40 and 140 and rows 20 and 80 of the texture, the
    // keypoint on column 90, row 30. With Fit the square input spans the width and rows
    // -50 ... 150, so input y = (row + 50) / 200.
    struct Case {
        AspectMode mode;
        float top, height;  // input units, top-down
    };
    const Case cases[] = {
        {AspectMode::None, 20.5f / kHeight, 60.0f / kHeight},
        {AspectMode::Fit, (20.5f + 50) / 200, 60.0f / 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        PoseDetect::Result detection;
        detection.score = 0.9f;
        detection.rect = {40.5f / kWidth, c.top, 100.0f / kWidth, c.height};
        detection.keypointCount = 1;
        detection.keypoints[0] = {90.5f / kWidth, c.top + c.height / 6};
        BlazePoseDrawer::Scene scene;
        scene.detection = detection;
        engine::Texture t(kWidth, kHeight);
        Drawer(c.mode).Draw(t, scene);

        // One pixel wide (0.02 units = 0.2 px, widened to 1).
        for (int y : {20, 50, 80}) {
            EXPECT_EQ(At(t, 40, y), green) << y;
            EXPECT_EQ(At(t, 140, y), green) << y;
            EXPECT_NE(At(t, 39, y), green) << y;
            EXPECT_NE(At(t, 141, y), green) << y;
        }
        for (int x : {40, 90, 140}) {
            EXPECT_EQ(At(t, x, 20), green) << x;
            EXPECT_EQ(At(t, x, 80), green) << x;
            EXPECT_NE(At(t, x, 19), green) << x;
            EXPECT_NE(At(t, x, 81), green) << x;
        }
        // The keypoint: a 3 px square (0.05 units, widened) on its pixel, nothing beside it.
        EXPECT_EQ(At(t, 90, 30), green);
        EXPECT_EQ(At(t, 89, 29), green);
        EXPECT_EQ(At(t, 91, 31), green);
        EXPECT_NE(At(t, 88, 30), green);
        EXPECT_NE(At(t, 90, 70), green);
        EXPECT_EQ(Count(t, green), 2 * 101 + 2 * 59 + 9);
    }
}

TEST(BlazePoseDrawer, DrawsTheCropAsAQuadThroughItsCorners) {
    // The crop's unit square is the input's middle: columns 50 ... 150, rows 25 ... 75.
    BlazePoseDrawer::Scene scene;
    scene.cropMatrix = Matrix4x4::Scale({2, 2, 1}) * Matrix4x4::Translate({-0.25f, -0.25f, 0});
    engine::Texture t(kWidth, kHeight);
    Drawer().Draw(t, scene);
    const Colour red = BlazePoseDrawer::kCropColour;
    EXPECT_EQ(At(t, 50, 50), red);
    EXPECT_EQ(At(t, 149, 50), red);
    EXPECT_EQ(At(t, 100, 25), red);
    EXPECT_EQ(At(t, 100, 74), red);
    EXPECT_NE(At(t, 100, 50), red);
    EXPECT_NE(At(t, 47, 50), red);
    EXPECT_NE(At(t, 100, 78), red);
}

TEST(BlazePoseDrawer, CutsLinesAtTheEdgeOfTheTextureAndOfTheContainer) {
    const Colour line = BlazePoseDrawer::kConnectionColour;
    PoseLandmarkDetect::Result result = HiddenLandmarks();
    // Shoulder to shoulder along row 50, from the middle to twenty widths to the right, and
    // elbows at unusable positions.
    result.viewportLandmarks[11] = Landmark(100, 50, 1);
    result.viewportLandmarks[12] = Landmark(20 * kWidth, 50, 0);
    result.viewportLandmarks[13] = {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 1};
    result.viewportLandmarks[14] = {1e30f, -1e30f, 0, 1};
    BlazePoseDrawer::Scene scene;
    scene.landmarks = &result;

    engine::Texture whole(kWidth, kHeight);
    Drawer().Draw(whole, scene);
    for (int x = 102; x < kWidth; ++x)
        ASSERT_EQ(At(whole, x, 50), line) << x;
    EXPECT_NE(At(whole, 100, 53), line);

    // In the container [0, 150) x [0, 100) the line stops at its right edge; outside it the
    // texture keeps its pixels.
    engine::Texture part(kWidth, kHeight);
    Drawer().Draw(part, {0, 0, 150, kHeight}, scene);
    EXPECT_EQ(At(part, 149, 50), line);
    for (int x = 150; x < kWidth; ++x)
        ASSERT_EQ(At(part, x, 50), (Colour{0, 0, 0, 0})) << x;
}

TEST(BlazePoseDrawer, DrawsVisibleLandmarksAndConnectionsWithAVisibleEnd) {
    const Colour blue = BlazePoseDrawer::kLandmarkColour;
    const Colour line = BlazePoseDrawer::kConnectionColour;
    PoseLandmarkDetect::Result result = HiddenLandmarks();
    // 11-12: both ends visible; 23-24: one end visible; 25-27: neither (27 exactly at the
    // threshold); 26 alone and visible but at the threshold's other side.
    result.viewportLandmarks[11] = Landmark(40, 20, 0.9f);
    result.viewportLandmarks[12] = Landmark(80, 20, 0.6f);
    result.viewportLandmarks[23] = Landmark(40, 50, 0.51f);
    result.viewportLandmarks[24] = Landmark(80, 50, 0.1f);
    result.viewportLandmarks[25] = Landmark(40, 80, -3);
    result.viewportLandmarks[27] = Landmark(80, 80, 0.5f);
    BlazePoseDrawer::Scene scene;
    scene.landmarks = &result;
    engine::Texture t(kWidth, kHeight);
    Drawer().Draw(t, scene);

    // Squares of 0.2 units (2 px, widened to 3) on the visible ones only.
    EXPECT_EQ(At(t, 40, 20), blue);
    EXPECT_EQ(At(t, 80, 20), blue);
    EXPECT_EQ(At(t, 40, 50), blue);
    EXPECT_NE(At(t, 80, 50), blue);
    EXPECT_NE(At(t, 40, 80), blue);
    EXPECT_NE(At(t, 80, 80), blue);
    EXPECT_EQ(Count(t, blue), 3 * 9);
    // Lines: 11-12 and 23-24 (one end is enough), not 25-27 nor the hidden ones' 23-25.
    EXPECT_EQ(At(t, 60, 20), line);
    EXPECT_EQ(At(t, 60, 50), line);
    EXPECT_EQ(At(t, 80, 50), line);
    EXPECT_NE(At(t, 60, 80), line);
    // 23-25 runs down column 40 from the visible hip, 24-26 from the hidden one not at all.
    EXPECT_EQ(At(t, 40, 65), line);
    EXPECT_NE(At(t, 80, 65), line);
}

TEST(BlazePoseDrawer, KeepsTheWorldLandmarksInTheInset) {
    PoseLandmarkDetect::Result result = HiddenLandmarks();
    result.worldLandmarks.emplace();
    // A metre-sized stick figure, partly far outside the inset's 2.2 m.
    for (int i = 0; i < PoseLandmarkDetect::LandmarkCount; ++i)
        (*result.worldLandmarks)[i] = {0.05f * (i % 7) - 0.15f, 0.8f - 0.05f * i, 0, 1};
    (*result.worldLandmarks)[23] = {0.1f, 0, 0, 1};
    (*result.worldLandmarks)[24] = {-0.1f, 0, 0, 1};
    (*result.worldLandmarks)[28] = {50, -50, 0, 1};
    BlazePoseDrawer::Scene scene;
    scene.landmarks = &result;
    engine::Texture t(kWidth, kHeight);
    Drawer().Draw(t, scene);

    // Three units (30 px) square, 0.2 units (2 px) from the top-right corner.
    const int left = kWidth - 2 - 30, top = 2, right = kWidth - 2, bottom = 32;
    int cyan = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            const bool isCyan = At(t, x, y) == BlazePoseDrawer::kWorldColour;
            cyan += isCyan;
            if (!inside)
                ASSERT_FALSE(isCyan) << x << "," << y;
        }
    }
    EXPECT_GT(cyan, 20);
    // The hips' centre (the world origin) is the inset's centre.
    EXPECT_EQ(At(t, left + 15, top + 15), BlazePoseDrawer::kWorldColour);
}

}  // namespace
}  // namespace sprout
