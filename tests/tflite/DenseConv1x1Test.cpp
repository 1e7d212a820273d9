// The dense 1x1 convolution against the reference CONV_2D: pixel counts around the 6-pixel tile
// and the block, output channels around the 16-wide panel, input channels across the 256-wide
// chunk (partial sums kept in the output between chunks), activations, and threads splitting
// pixel blocks and panel groups.
#include "tflite/DenseConv1x1.h"

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/ThreadPool.h"
#include "tflite/ops/reference/Conv2D.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tflite {
namespace {

struct Case {
    const char* name;
    int height, width, in, out;
    bool bias;
    ops::Activation activation;
    std::size_t threads;
};

const Case kCases[] = {
    {"one_pixel", 1, 1, 8, 16, true, ops::Activation::None, 1},
    {"partial_tile_and_panel", 1, 5, 3, 7, true, ops::Activation::Relu6, 1},
    {"tiles_and_tail", 3, 11, 24, 40, false, ops::Activation::None, 1},
    {"two_panels_exactly", 8, 8, 16, 32, true, ops::Activation::Relu6, 1},
    {"chunks_of_input_channels", 4, 5, 600, 24, true, ops::Activation::Relu6, 1},
    {"one_input_channel", 7, 7, 1, 9, true, ops::Activation::None, 1},
    {"threads_share_pixel_blocks", 16, 16, 40, 48, true, ops::Activation::Relu6, 4},
    {"threads_split_panels", 2, 2, 300, 88, true, ops::Activation::None, 4},
    {"more_threads_than_work", 1, 3, 12, 8, false, ops::Activation::Relu6, 15},
    {"wide_map_many_threads", 32, 30, 33, 17, true, ops::Activation::None, 15},
};

class DenseConv1x1Test : public ::testing::TestWithParam<Case> {};

TEST_P(DenseConv1x1Test, MatchesTheReferenceConvolution) {
    const Case& c = GetParam();
    const auto filter = ops::testing::RandomData(c.out * c.in, 11);
    const auto bias = c.bias ? ops::testing::RandomData(c.out, 12) : std::vector<float>{};
    const auto input = ops::testing::RandomData(c.height * c.width * c.in, 13, -3.0f, 3.0f);
    const ops::ActivationRange range = ops::RangeOf(c.activation);

    ops::Window2D window;
    window.inH = window.outH = c.height;
    window.inW = window.outW = c.width;
    const std::vector<float> zeros(c.out, 0.0f);
    ops::reference::Conv2D reference(window, 1, c.in, c.out,
                                     {ops::Shape{c.out, 1, 1, c.in}, filter},
                                     {ops::Shape{c.out}, c.bias ? bias : zeros}, range);
    const std::vector<const float*> inputs{input.data()};
    const std::size_t count = static_cast<std::size_t>(c.height * c.width * c.out);
    const auto expected = ops::testing::RunKernel(reference, inputs, count);

    ops::ThreadPool pool(c.threads);
    DenseConv1x1 conv(static_cast<std::size_t>(c.height * c.width), c.in, c.out, filter, bias,
                      range.min, range.max, pool.Handle());
    // Sentinels past the end catch writes outside the output.
    std::vector<float> output(count + 16, -99.0f);
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    // Twice: a run starts from the bias, never from the previous run's output.
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    ops::testing::ExpectClose({output.begin(), output.begin() + count}, expected, 1e-4f, 1e-4f);
    for (std::size_t k = count; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, DenseConv1x1Test, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DenseConv1x1Split, FewPixelsOnManyThreadsSplitPanels) {
    const std::vector<float> filter(288 * 64, 0.5f);
    ops::ThreadPool pool(15);
    const DenseConv1x1 small(64, 64, 288, filter, {}, 0.0f, 6.0f, pool.Handle());
    EXPECT_GT(small.PanelGroups(), 1u);
    ops::ThreadPool one(1);
    const DenseConv1x1 single(64, 64, 288, filter, {}, 0.0f, 6.0f, one.Handle());
    EXPECT_EQ(single.PanelGroups(), 1u);
}

}  // namespace
}  // namespace tflite
