// The narrow convolution against the reference CONV_2D: the segmentation head's shape, borders
// with SAME padding, maps narrower than one 8-pixel group, stride, dilation, several output
// channels, wide input channels and threads splitting the rows.
#include "tflite/NarrowConv2D.h"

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
    {"segmentation_head", 64, 64, 8, 1, 3, 3, 1, 1, ops::Padding::Same, true, ops::Activation::None,
     1},
    {"narrower_than_a_group", 5, 7, 8, 1, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"valid_padding_and_tail", 9, 21, 16, 2, 3, 3, 1, 1, ops::Padding::Valid, false,
     ops::Activation::Relu6, 1},
    {"stride_two", 17, 40, 8, 3, 3, 3, 2, 1, ops::Padding::Same, true, ops::Activation::None, 1},
    {"dilation_two", 12, 30, 8, 1, 3, 3, 1, 2, ops::Padding::Same, true, ops::Activation::Relu6, 1},
    {"wide_kernel_four_outputs", 10, 33, 24, 4, 5, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"one_by_one", 3, 19, 8, 1, 1, 1, 1, 1, ops::Padding::Valid, true, ops::Activation::None, 1},
    {"threads_split_rows", 37, 45, 8, 1, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::Relu6, 4},
    {"more_threads_than_rows", 3, 26, 16, 2, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 15},
};

class NarrowConv2DTest : public ::testing::TestWithParam<Case> {};

TEST_P(NarrowConv2DTest, MatchesTheReferenceConvolution) {
    const Case& c = GetParam();
    ASSERT_TRUE(NarrowConv2D::Supports(c.in, c.out));
    const auto window = ops::ResolveWindow(c.padding, c.height, c.width, c.kernelH, c.kernelW,
                                           c.stride, c.stride, c.dilation, c.dilation);
    ASSERT_TRUE(window.IsOk()) << window.Message();
    const ops::Window2D& w = window.Value();
    const auto filter = ops::testing::RandomData(c.out * c.kernelH * c.kernelW * c.in, 21);
    const auto bias = c.bias ? ops::testing::RandomData(c.out, 22) : std::vector<float>{};
    const auto input = ops::testing::RandomData(c.height * c.width * c.in, 23, -3.0f, 3.0f);
    const ops::ActivationRange range = ops::RangeOf(c.activation);

    const std::vector<float> zeros(c.out, 0.0f);
    ops::reference::Conv2D reference(w, 1, c.in, c.out,
                                     {ops::Shape{c.out, c.kernelH, c.kernelW, c.in}, filter},
                                     {ops::Shape{c.out}, c.bias ? bias : zeros}, range);
    const std::vector<const float*> inputs{input.data()};
    const std::size_t count = static_cast<std::size_t>(w.outH * w.outW * c.out);
    const auto expected = ops::testing::RunKernel(reference, inputs, count);

    ops::ThreadPool pool(c.threads);
    NarrowConv2D conv(w, c.in, c.out, filter, bias, range.min, range.max, pool.Handle());
    // Sentinels past the end catch writes outside the output.
    std::vector<float> output(count + 16, -99.0f);
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    ops::testing::ExpectClose({output.begin(), output.begin() + count}, expected, 1e-4f, 1e-4f);
    for (std::size_t k = count; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, NarrowConv2DTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NarrowConv2DSupports, FewOutputsOverWholeVectorsOfInputs) {
    EXPECT_TRUE(NarrowConv2D::Supports(8, 1));
    EXPECT_TRUE(NarrowConv2D::Supports(32, NarrowConv2D::kMaxOutChannels));
    EXPECT_FALSE(NarrowConv2D::Supports(8, NarrowConv2D::kMaxOutChannels + 1));
    EXPECT_FALSE(NarrowConv2D::Supports(12, 1));
    EXPECT_FALSE(NarrowConv2D::Supports(3, 1));
}

}  // namespace
}  // namespace tflite
