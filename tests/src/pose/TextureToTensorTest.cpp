// The CPU texture-to-tensor converter: the aspect-scaled matrix, orientation, value ranges,
// bilinear sampling and black borders, each against values worked out by hand.
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/pose/TextureToTensor.h"

namespace sprout {
namespace {

TEST(TextureToTensorAspect, Table) {
    // Texture size, tensor size, mode, and the expected scale of the sampled area on each axis. A
    // scale above 1 reaches outside the texture, and one below 1 cuts part of it off.
    struct Case {
        int tw, th, iw, ih;
        AspectMode mode;
        float ax, ay;
    };
    const float r = 1920.0f / 1080.0f;
    // For 1920 x 1080 into a square, Fit scales y by 1.778, so the top corner lands at 0.5 - 0.889
    // = -0.389, above the picture. Fill scales x by 0.5625, so sampling starts at 0.21875 and the
    // sides are lost. For 300 x 200 into 200 x 100 the aspects are 1.5 and 2, so Fit widens x by 2
    // / 1.5.
    const Case cases[] = {
        {1920, 1080, 224, 224, AspectMode::None, 1, 1},
        {1920, 1080, 224, 224, AspectMode::Fit, 1, r},
        {1920, 1080, 224, 224, AspectMode::Fill, 1 / r, 1},
        {1080, 1920, 224, 224, AspectMode::Fit, r, 1},
        {1080, 1920, 224, 224, AspectMode::Fill, 1, 1 / r},
        {640, 640, 256, 256, AspectMode::Fit, 1, 1},
        {640, 640, 256, 256, AspectMode::Fill, 1, 1},
        {400, 200, 200, 100, AspectMode::Fit, 1, 1},  // same aspect as the input
        {300, 200, 200, 100, AspectMode::Fit, 2.0f / 1.5f, 1},
        {300, 200, 200, 100, AspectMode::Fill, 1, 1.5f / 2.0f},
    };
    for (const Case& c : cases) {
        // Packs both texture sides into one number for the failure message: 1920 x 1080 reads
        // 19201080.
        SCOPED_TRACE(c.tw * 10000 + c.th);
        SCOPED_TRACE(static_cast<int>(c.mode));
        const Matrix4x4 m = TextureToTensor::GetAspectScaledMatrix(c.tw, c.th, c.iw, c.ih, c.mode);
        // Scaling about the centre: (0.5, 0.5) stays, (0, 0) goes to (0.5 - ax / 2, ...).
        const Vector3 centre = m.MultiplyPoint({0.5f, 0.5f, 0});
        const Vector3 corner = m.MultiplyPoint({0, 0, 0});
        EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
        EXPECT_NEAR(corner.x, 0.5f - c.ax / 2, 1e-5f);
        EXPECT_NEAR(corner.y, 0.5f - c.ay / 2, 1e-5f);
    }
}

TEST(TextureToTensorAspect, UnknownModeNamesTheArgument) {
    // Caught by hand because the message is checked too: it has to name the argument.
    try {
        TextureToTensor::GetAspectScaledMatrix(10, 10, 4, 4, static_cast<AspectMode>(5));
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("aspectMode"), std::string::npos);
    }
}

// A picture whose pixels reveal their position: red is 10 * x + y, so at the small sizes used here
// each pixel has its own red value and a swapped or shifted axis shows up. The values stay within
// a byte, with red at most 52 and green at least 179.
engine::Texture Numbered(int w, int h) {
    engine::Texture t(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = t.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(10 * x + y);
            p[1] = static_cast<std::uint8_t>(200 - 7 * y);
            p[2] = static_cast<std::uint8_t>(x * y);
            p[3] = 255;
        }
    }
    return t;
}

TEST(TextureToTensorTransform, IdentityCopiesPixelsRowZeroAtTheTop) {
    struct Case {
        float min, max;
    };
    for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{0, 255}}) {
        SCOPED_TRACE(c.min);
        TextureToTensor converter(
            {.width = 5, .height = 4, .channels = 3, .valueMin = c.min, .valueMax = c.max});
        // Texture and tensor have the same size, so samples fall on pixel centres and bilinear
        // filtering blends nothing.
        const engine::Texture texture = Numbered(5, 4);
        std::vector<float> tensor(converter.TensorLength());
        converter.Transform(texture, Matrix4x4(), tensor);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                for (int k = 0; k < 3; ++k) {
                    // Bytes 0 to 255 map linearly onto min to max: green 200 in the range -1 to 1
                    // becomes -1 + 2 * 200 / 255 = 0.569. The tensor index is row first, then
                    // column, with the channels of a pixel side by side.
                    const float want = c.min + (c.max - c.min) * texture.Pixel(x, y)[k] / 255.0f;
                    EXPECT_NEAR(tensor[(y * 5 + x) * 3 + k], want, 1e-4f) << x << "," << y;
                }
            }
        }
    }
}

TEST(TextureToTensorTransform, BilinearWithBlackOutside) {
    // A 2 x 1 texture (0, 255) stretched over 4 columns: samples at -0.25, 0.25, 0.75, 1.25 px.
    engine::Texture texture(2, 1);
    texture.Pixel(1, 0)[0] = 255;
    TextureToTensor converter({.width = 4, .height = 1, .channels = 1});
    std::vector<float> tensor(4);
    converter.Transform(texture, Matrix4x4(), tensor);
    // Channel 1 is the mean of R, G, B.
    const float expected[] = {0, 0.25f * 255 / 3, 0.75f * 255 / 3, 0.75f * 255 / 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(tensor[i] * 255, expected[i], 1e-3f) << i;
}

TEST(TextureToTensorTransform, FitLeavesBlackBordersAboveAndBelow) {
    engine::Texture texture(8, 4);
    for (auto& b : texture.rgba)
        b = 255;
    TextureToTensor converter(
        {.width = 8, .height = 8, .channels = 3, .valueMin = -1, .valueMax = 1});
    std::vector<float> tensor(converter.TensorLength());
    // This overload takes the tensor size from the converter itself. The 8 x 4 texture in an 8 x 8
    // tensor gets a vertical scale of 2.
    converter.Transform(texture, converter.GetAspectScaledMatrix(texture, AspectMode::Fit), tensor);
    for (int y = 0; y < 8; ++y) {
        // Row 1 samples at -1 px and row 2 at 0 px, so the border is sharp with no blended row
        // between. Black is the low end of the range, -1, not 0.
        const float want = (y < 2 || y >= 6) ? -1.0f : 1.0f;
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(tensor[(y * 8 + x) * 3], want, 1e-5f) << x << "," << y;
    }
}

TEST(TextureToTensorTransform, TheMatrixMovesTheSamplePoint) {
    // A vertical mirror about the centre puts the texture's bottom row into tensor row 0; a
    // horizontal one its right column into column 0.
    const engine::Texture texture = Numbered(4, 4);
    TextureToTensor converter(
        {.width = 4, .height = 4, .channels = 3, .valueMin = 0, .valueMax = 255});
    std::vector<float> tensor(converter.TensorLength());
    // The rightmost factor acts first: move the centre to the origin, mirror, move back, which
    // turns y into 1 - y.
    const Matrix4x4 flipY = Matrix4x4::Translate({0.5f, 0.5f, 0}) * Matrix4x4::Scale({1, -1, 1}) *
                            Matrix4x4::Translate({-0.5f, -0.5f, 0});
    converter.Transform(texture, flipY, tensor);
    EXPECT_NEAR(tensor[0], texture.Pixel(0, 3)[0], 1e-3f);
    // Bottom tensor row, column 2, red: it must hold the texture's top row, 10 * 2 + 0 = 20.
    // Checking a column other than 0 shows that x was left alone.
    EXPECT_NEAR(tensor[(3 * 4 + 2) * 3], texture.Pixel(2, 0)[0], 1e-3f);
    const Matrix4x4 flipX = Matrix4x4::Translate({0.5f, 0.5f, 0}) * Matrix4x4::Scale({-1, 1, 1}) *
                            Matrix4x4::Translate({-0.5f, -0.5f, 0});
    converter.Transform(texture, flipX, tensor);
    EXPECT_NEAR(tensor[0], texture.Pixel(3, 0)[0], 1e-3f);
}

TEST(TextureToTensorTransform, RejectsWrongSizes) {
    TextureToTensor converter({.width = 4, .height = 4, .channels = 3});
    // The converter needs 4 * 4 * 3 = 48 floats, and the length has to match before anything is
    // written.
    std::vector<float> small(10);
    EXPECT_THROW(converter.Transform(Numbered(4, 4), Matrix4x4(), small), std::invalid_argument);
    std::vector<float> tensor(converter.TensorLength());
    EXPECT_THROW(converter.Transform(engine::Texture(), Matrix4x4(), tensor),
                 std::invalid_argument);
    // The channel count is checked on construction; the tests here use 1 and 3.
    EXPECT_THROW(TextureToTensor({.width = 4, .height = 4, .channels = 2}), std::invalid_argument);
}

TEST(TextureToTensorTransform, RenderToTextureInvertsTheValueMapping) {
    const engine::Texture texture = Numbered(6, 3);
    TextureToTensor converter(
        {.width = 6, .height = 3, .channels = 3, .valueMin = -1, .valueMax = 1});
    std::vector<float> tensor(converter.TensorLength());
    converter.Transform(texture, Matrix4x4(), tensor);
    // Starts empty, so RenderToTexture has to give it the tensor's size.
    engine::Texture back;
    converter.RenderToTexture(tensor, back);
    ASSERT_EQ(back.width, 6);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(back.Pixel(x, y)[k], texture.Pixel(x, y)[k]);
}

}  // namespace
}  // namespace sprout
