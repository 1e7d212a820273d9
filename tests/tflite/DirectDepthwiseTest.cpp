// The direct depthwise convolution against the reference DEPTHWISE_CONV_2D: the landmark models'
// wide maps with 8 and 24 channels, borders with SAME padding, maps narrower than one 8-pixel
// group, stride, dilation, 5x5 windows over many channels (blocks of 64 and a partial block),
// and threads splitting the rows.
#include "tflite/DirectDepthwise.h"

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/ThreadPool.h"
#include "tflite/ops/reference/DepthwiseConv2D.h"

#include <gtest/gtest.h>

#include <string>

namespace tflite {
namespace {

// The kernel, stride and dilation each apply to both axes, so the cases cover square windows only.
struct Case {
    const char* name;
    int height, width, channels, kernel, stride, dilation;
    ops::Padding padding;
    bool bias;
    ops::Activation activation;
    std::size_t threads;
};

// Some sizes are chosen to leave remainders: 136 channels are two blocks of 64 and 8 more, and a
// width of 7 never fills a group of 8 pixels. With dilation 2 the 3-wide window spans 5 input
// pixels, which widens the border area.
const Case kCases[] = {
    {"wide_map_8_channels", 40, 64, 8, 3, 1, 1, ops::Padding::Same, true, ops::Activation::Relu6,
     1},
    {"24_channels", 16, 21, 24, 3, 1, 1, ops::Padding::Same, true, ops::Activation::None, 1},
    {"narrower_than_a_group", 6, 7, 16, 3, 1, 1, ops::Padding::Same, false, ops::Activation::None,
     1},
    {"valid_padding", 9, 19, 8, 3, 1, 1, ops::Padding::Valid, true, ops::Activation::Relu6, 1},
    {"stride_two", 17, 34, 16, 3, 2, 1, ops::Padding::Same, true, ops::Activation::None, 1},
    {"dilation_two", 12, 30, 8, 3, 1, 2, ops::Padding::Same, true, ops::Activation::None, 1},
    {"five_by_five_many_channels", 10, 12, 136, 5, 1, 1, ops::Padding::Same, true,
     ops::Activation::Relu6, 1},
    {"threads_split_rows", 37, 45, 8, 3, 1, 1, ops::Padding::Same, true, ops::Activation::None, 4},
    {"more_threads_than_rows", 3, 26, 24, 5, 1, 1, ops::Padding::Same, true, ops::Activation::Relu6,
     15},
};

class DirectDepthwiseTest : public ::testing::TestWithParam<Case> {};

TEST_P(DirectDepthwiseTest, MatchesTheReferenceConvolution) {
    const Case& c = GetParam();
    // Support depends on the channel count alone here, unlike the fused block, which also looks at
    // the window.
    ASSERT_TRUE(DirectDepthwise::Supports(c.channels));
    const auto window = ops::ResolveWindow(c.padding, c.height, c.width, c.kernel, c.kernel,
                                           c.stride, c.stride, c.dilation, c.dilation);
    // A case whose window cannot be resolved stops here with the resolver's message, before
    // Value() is read.
    ASSERT_TRUE(window.IsOk()) << window.Message();
    const ops::Window2D& w = window.Value();
    const auto filter = ops::testing::RandomData(c.kernel * c.kernel * c.channels, 31);
    // An empty vector tells the direct kernel that there is no bias. The reference gets explicit
    // zeros instead, so both add nothing.
    const auto bias = c.bias ? ops::testing::RandomData(c.channels, 32) : std::vector<float>{};
    const auto input = ops::testing::RandomData(c.height * c.width * c.channels, 33, -3.0f, 3.0f);
    const ops::ActivationRange range = ops::RangeOf(c.activation);

    const std::vector<float> zeros(c.channels, 0.0f);
    ops::reference::DepthwiseConv2D reference(
        w, 1, c.channels, 1, {ops::Shape{1, c.kernel, c.kernel, c.channels}, filter},
        {ops::Shape{c.channels}, c.bias ? bias : zeros}, range);
    const std::vector<const float*> inputs{input.data()};
    // The size comes from the resolved output, not from the input. The VALID case turns 9x19 into
    // 7x17, so it compares 7 * 17 * 8 = 952 values, although the input has 1368.
    const std::size_t count = static_cast<std::size_t>(w.outH * w.outW * c.channels);
    const auto expected = ops::testing::RunKernel(reference, inputs, count);

    // The pool must outlive the kernel that holds its handle, which the order of these
    // declarations ensures.
    ops::ThreadPool pool(c.threads);
    DirectDepthwise conv(w, c.channels, filter, bias, range.min, range.max, pool.Handle());
    // Sentinels past the end catch writes outside the output.
    std::vector<float> output(count + 16, -99.0f);
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    ops::testing::ExpectClose({output.begin(), output.begin() + count}, expected, 1e-4f, 1e-4f);
    // The loop starts at the first element past the real output, so it covers exactly the 16 extra
    // values.
    for (std::size_t k = count; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

// Test names are taken from the cases, so a failure names the shape that caused it.
INSTANTIATE_TEST_SUITE_P(Shapes, DirectDepthwiseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tflite
