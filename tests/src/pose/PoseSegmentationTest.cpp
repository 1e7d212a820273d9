// The CPU mask kernels: parameters, the smoothed sigmoid of "LabelToTex" against a reference
// written out here, the transfer of "TransformToCameraMask" and the dispatch shape.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "src/pose/PoseSegmentation.h"

namespace sprout {
namespace {

float Sigmoid(float x) {
    return 1 / (1 + std::exp(-x));
}

TEST(PoseSegmentation, ParametersFromTheOutputShape) {
    // The shape is ordered batch, height, width, channels, so 256 is the height.
    PoseSegmentation segmentation({1, 256, 128, 1}, "");
    EXPECT_EQ(segmentation.Width(), 128);
    EXPECT_EQ(segmentation.Height(), 256);
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_Width"), 128);
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_Height"), 256);
    // The larger of the two texel sizes: 1 / 128 exceeds 1 / 256.
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_SigmaTexel"), 1.0f / 128);
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_Step"), 1);
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_Radius"), 1);
    EXPECT_THROW(segmentation.GetFloat("_Nothing"), std::invalid_argument);
    EXPECT_THROW(PoseSegmentation({1, 256}, ""), std::invalid_argument);
}

TEST(PoseSegmentation, AComputeProgramIsIgnoredWithOneLine) {
    engine::log::ScopedLogCapture capture;
    PoseSegmentation segmentation({1, 16, 16, 1}, "SegmentationKernels");
    EXPECT_EQ(capture.Count("ignored"), 1u);
}

TEST(PoseSegmentation, UniformLogitsGiveTheirSigmoid) {
    for (float logit : {-8.0f, -1.0f, 0.0f, 0.7f, 6.0f}) {
        SCOPED_TRACE(logit);
        PoseSegmentation segmentation({1, 16, 16, 1}, "");
        // A weighted mean of equal values is that value whatever the weights, so this also checks
        // the normalisation and the clamping at the borders.
        std::vector<float> data(256, logit);
        const engine::Texture& mask = segmentation.GetTexture({16, 16}, Matrix4x4(), data, 1.0f);
        // A logit of 0 gives 127.5 and rounds to 128; the tolerance of 1 below leaves room for
        // another rounding rule.
        const int want = static_cast<int>(std::lround(Sigmoid(logit) * 255));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                EXPECT_NEAR(segmentation.LabelTexture().Pixel(x, y)[0], want, 1) << x << "," << y;
                EXPECT_NEAR(mask.Pixel(x, y)[3], want, 1) << x << "," << y;
            }
    }
}

// The 3 x 3 joint bilateral value at (x, y), written out independently.
float Bilateral(const std::vector<float>& logits, int w, int h, int x, int y, float sigmaColor) {
    // For the 16 x 8 mask this is max(0.0625, 0.125) = 0.125.
    const float sigmaTexel = std::max(1.0f / w, 1.0f / h);
    // Logits become probabilities before the smoothing, and positions outside the mask repeat the
    // nearest edge texel.
    auto m = [&](int px, int py) {
        px = std::clamp(px, 0, w - 1);
        py = std::clamp(py, 0, h - 1);
        return Sigmoid(logits[py * w + px]);
    };
    float sum = 0, total = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Distance is measured in normalised units per axis, so steps count differently when
            // the mask is not square. At 16 x 8 a horizontal neighbour weighs exp(-0.125) = 0.88
            // and a vertical one exp(-0.5) = 0.61.
            const float d2 = (dx * dx) / float(w * w) + (dy * dy) / float(h * h);
            const float c = m(x + dx, y + dy) - m(x, y);
            const float weight = std::exp(-d2 / (2 * sigmaTexel * sigmaTexel)) *
                                 std::exp(-c * c / (2 * sigmaColor * sigmaColor));
            sum += weight * m(x + dx, y + dy);
            total += weight;
        }
    // The total is at least 1, because the centre texel has distance 0 and colour difference 0.
    return sum / total;
}

TEST(PoseSegmentation, LabelToTexSmoothsAnEdgeByTheColourSigma) {
    const int w = 16, h = 8;
    std::vector<float> logits(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            logits[y * w + x] = x < 8 ? -6.0f : 6.0f + 0.1f * y;
    for (float sigmaColor : {1.0f, 0.3f, 0.05f}) {
        SCOPED_TRACE(sigmaColor);
        PoseSegmentation segmentation({1, h, w, 1}, "");
        // The returned camera mask is ignored; this test looks only at the intermediate label
        // texture.
        segmentation.GetTexture({w, h}, Matrix4x4(), logits, sigmaColor);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float want = Bilateral(logits, w, h, x, y, sigmaColor) * 255;
                EXPECT_NEAR(segmentation.LabelTexture().Pixel(x, y)[0], want, 1.0f)
                    << x << "," << y;
            }
        // A small colour sigma keeps the edge: the texel left of it stays background.
        if (sigmaColor < 0.1f)
            EXPECT_LT(segmentation.LabelTexture().Pixel(7, 3)[0], 5);
        // With a wide colour sigma the three foreground neighbours pull the background texel up to
        // about 57 of 255.
        if (sigmaColor == 1.0f)
            EXPECT_GT(segmentation.LabelTexture().Pixel(7, 3)[0], 40);
    }
}

TEST(PoseSegmentation, TransformToCameraMaskGoesThroughTheCropMatrix) {
    // Left half person, right half background, in an 8 x 8 crop.
    std::vector<float> logits(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            logits[y * 8 + x] = x < 4 ? 10.0f : -10.0f;
    PoseSegmentation segmentation({1, 8, 8, 1}, "");
    // The crop covers the camera frame's right half: camera u in [0.5, 1] -> crop [0, 1].
    const Matrix4x4 crop = Matrix4x4::Scale({2, 1, 1}) * Matrix4x4::Translate({-0.5f, 0, 0});
    // At pixel centres, x = 10 is u = 0.656, crop 0.3125 and so column 2, while x = 13 gives
    // column 5. Pixels 11 and 12 fall on columns 3 and 4 beside the edge and are left unchecked.
    const engine::Texture& mask = segmentation.GetTexture({16, 8}, crop, logits, 0.05f);
    ASSERT_EQ(mask.width, 16);
    // Despite their names these parameters hold the camera frame's size, 16 x 8, not the crop's 8
    // x 8.
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_CropWidth"), 16);
    EXPECT_FLOAT_EQ(segmentation.GetFloat("_CropHeight"), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int v = mask.Pixel(x, y)[0];
            if (x < 8)
                EXPECT_EQ(v, 0) << x;  // outside the crop
            else if (x >= 8 && x <= 10)
                EXPECT_GT(v, 250) << x;  // crop columns 0..2
            else if (x >= 13)
                EXPECT_LT(v, 5) << x;  // crop columns 5..7
        }
    }
}

TEST(PoseSegmentation, DispatchCoversWholeGroupsOnly) {
    PoseSegmentation segmentation({1, 8, 8, 1}, "");
    std::vector<float> logits(64, 10.0f);
    const engine::Texture& mask = segmentation.GetTexture({20, 12}, Matrix4x4(), logits, 1.0f);
    // (20 / 8) x (12 / 8) = 2 x 1 groups: 16 x 8 pixels written.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // Integer division drops the incomplete groups, so the last 4 columns and 4 rows stay
            // unwritten, while written pixels hold sigmoid(10), close to 255.
            const bool written = x < 16 && y < 8;
            EXPECT_EQ(mask.Pixel(x, y)[0] > 200, written) << x << "," << y;
        }
}

TEST(PoseSegmentation, TheMaskIsReusedUntilTheFrameSizeChanges) {
    PoseSegmentation segmentation({1, 8, 8, 1}, "");
    std::vector<float> logits(64, 1.0f);
    const std::uint8_t* first =
        segmentation.GetTexture({16, 16}, Matrix4x4(), logits, 1).rgba.data();
    // The same address means the buffer was kept, so a mask reference from an earlier call shows
    // the newest frame; copy it to keep an old one.
    EXPECT_EQ(segmentation.GetTexture({16, 16}, Matrix4x4(), logits, 1).rgba.data(), first);
    EXPECT_EQ(segmentation.GetTexture({24, 16}, Matrix4x4(), logits, 1).width, 24);
}

}  // namespace
}  // namespace sprout
