// The first-layer convolution against the reference CONV_2D: the pose models' shape (3x3, stride
// 2, RGB → 24, VALID after an explicit pad), SAME borders, every supported width of output
// channels, one and four input channels, maps narrower than one pixel group, dilation and threads
// splitting the rows.
#include "tflite/ImageConv2D.h"

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/ThreadPool.h"
#include "tflite/ops/reference/Conv2D.h"

#include <gtest/gtest.h>

#include <string>

namespace tflite {
namespace {

struct Case {
    const char* name;
    int height, width, in, out, kernelH, kernelW, stride, dilation;
    ops::Padding padding;
    bool bias;
    ops::Activation activation;
    std::size_t threads;
};

const Case kCases[] = {
    {"pose_first_layer", 34, 34, 3, 24, 3, 3, 2, 1, ops::Padding::Valid, true,
     ops::Activation::Relu6, 1},
    {"same_borders_stride_two", 17, 23, 3, 24, 3, 3, 2, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"eight_outputs", 9, 40, 3, 8, 3, 3, 1, 1, ops::Padding::Same, true, ops::Activation::None, 1},
    {"sixteen_outputs_one_input", 11, 29, 1, 16, 5, 5, 1, 1, ops::Padding::Same, false,
     ops::Activation::Relu6, 1},
    {"thirty_two_outputs_four_inputs", 8, 19, 4, 32, 3, 3, 1, 1, ops::Padding::Valid, true,
     ops::Activation::None, 1},
    {"narrower_than_a_group", 6, 5, 3, 24, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"dilation_two", 12, 30, 3, 16, 3, 3, 1, 2, ops::Padding::Same, true, ops::Activation::Relu6,
     1},
    {"threads_split_rows", 41, 37, 3, 24, 3, 3, 2, 1, ops::Padding::Valid, true,
     ops::Activation::Relu6, 4},
    {"more_threads_than_rows", 4, 26, 3, 24, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 15},
};

class ImageConv2DTest : public ::testing::TestWithParam<Case> {};

TEST_P(ImageConv2DTest, MatchesTheReferenceConvolution) {
    const Case& c = GetParam();
    ASSERT_TRUE(ImageConv2D::Supports(c.in, c.out));
    const auto window = ops::ResolveWindow(c.padding, c.height, c.width, c.kernelH, c.kernelW,
                                           c.stride, c.stride, c.dilation, c.dilation);
    ASSERT_TRUE(window.IsOk()) << window.Message();
    const ops::Window2D& w = window.Value();
    const auto filter = ops::testing::RandomData(c.out * c.kernelH * c.kernelW * c.in, 31);
    const auto bias = c.bias ? ops::testing::RandomData(c.out, 32) : std::vector<float>{};
    const auto input = ops::testing::RandomData(c.height * c.width * c.in, 33, -3.0f, 3.0f);
    const ops::ActivationRange range = ops::RangeOf(c.activation);

    const std::vector<float> zeros(c.out, 0.0f);
    ops::reference::Conv2D reference(w, 1, c.in, c.out,
                                     {ops::Shape{c.out, c.kernelH, c.kernelW, c.in}, filter},
                                     {ops::Shape{c.out}, c.bias ? bias : zeros}, range);
    const std::vector<const float*> inputs{input.data()};
    const std::size_t count = static_cast<std::size_t>(w.outH * w.outW * c.out);
    const auto expected = ops::testing::RunKernel(reference, inputs, count);

    ops::ThreadPool pool(c.threads);
    ImageConv2D conv(w, c.in, c.out, filter, bias, range.min, range.max, pool.Handle());
    // Sentinels past the end catch writes outside the output.
    std::vector<float> output(count + 16, -99.0f);
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    ops::testing::ExpectClose({output.begin(), output.begin() + count}, expected, 1e-4f, 1e-4f);
    for (std::size_t k = count; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ImageConv2DTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageConv2DSupports, FewInputsAndWholeVectorsOfOutputs) {
    EXPECT_TRUE(ImageConv2D::Supports(3, 24));
    EXPECT_TRUE(ImageConv2D::Supports(1, 8));
    EXPECT_TRUE(ImageConv2D::Supports(ImageConv2D::kMaxInChannels, ImageConv2D::kMaxOutChannels));
    EXPECT_FALSE(ImageConv2D::Supports(ImageConv2D::kMaxInChannels + 1, 24));
    EXPECT_FALSE(ImageConv2D::Supports(3, 12));
    EXPECT_FALSE(ImageConv2D::Supports(3, ImageConv2D::kMaxOutChannels + 8));
    EXPECT_FALSE(ImageConv2D::Supports(0, 8));
}

}  // namespace
}  // namespace tflite
