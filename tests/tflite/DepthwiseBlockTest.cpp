// The fused residual block against the reference kernels run one after the other (DEPTHWISE_CONV_2D
// → CONV_2D 1x1 → ADD with the block's input): 8, 16 and 24 channels (one to three vectors per
// pixel, pixel groups with tails), 3x3 and 5x5 windows, activations on each of the three, and
// threads splitting the rows.
#include "tflite/DepthwiseBlock.h"

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/ThreadPool.h"
#include "tflite/ops/reference/Add.h"
#include "tflite/ops/reference/Conv2D.h"
#include "tflite/ops/reference/DepthwiseConv2D.h"

#include <gtest/gtest.h>

#include <string>

namespace tflite {
namespace {

using ops::Activation;

// One kernel size serves both axes, and one channel count serves input and output: the closing ADD
// takes the block's input and the pointwise result together, so their shapes must agree.
struct Case {
    const char* name;
    int height, width, channels, kernel;
    Activation depthwise, pointwise, add;
    std::size_t threads;
};

// The channel counts 8, 16 and 24 are one, two and three groups of eight. A width of 13 is no
// multiple of eight, and the last case gives 3 rows to 15 threads, so some threads can have no row
// of their own.
const Case kCases[] = {
    {"models_block", 24, 40, 8, 3, Activation::Relu6, Activation::None, Activation::Relu6, 1},
    {"pixel_tail", 5, 13, 8, 3, Activation::None, Activation::None, Activation::None, 1},
    {"two_vectors", 9, 18, 16, 3, Activation::Relu6, Activation::Relu6, Activation::None, 1},
    {"three_vectors_5x5", 11, 7, 24, 5, Activation::None, Activation::None, Activation::Relu6, 1},
    {"threads_split_rows", 37, 29, 8, 3, Activation::Relu6, Activation::None, Activation::Relu6, 4},
    {"more_threads_than_rows", 3, 20, 16, 3, Activation::Relu6, Activation::None, Activation::Relu6,
     15},
};

// The test body runs once per entry of kCases, with the entry read through GetParam.
class DepthwiseBlockTest : public ::testing::TestWithParam<Case> {};

TEST_P(DepthwiseBlockTest, MatchesTheReferenceOperatorsInTurn) {
    const Case& c = GetParam();
    const auto window =
        ops::ResolveWindow(ops::Padding::Same, c.height, c.width, c.kernel, c.kernel, 1, 1, 1, 1);
    // Both checks use ASSERT so the test stops here: Value() is read only from a resolved window,
    // and the block is built only for a shape that it claims to support.
    ASSERT_TRUE(window.IsOk()) << window.Message();
    ASSERT_TRUE(DepthwiseBlock::Supports(window.Value(), c.channels));
    const int ch = c.channels;
    // The depthwise filter holds one window per channel, 3 * 3 * 8 = 72 values in the first case,
    // while the pointwise filter links every input channel to every output channel, 8 * 8 = 64
    // values.
    const auto dwFilter = ops::testing::RandomData(c.kernel * c.kernel * ch, 41);
    const auto dwBias = ops::testing::RandomData(ch, 42);
    const auto pwFilter = ops::testing::RandomData(ch * ch, 43);
    const auto pwBias = ops::testing::RandomData(ch, 44);
    const auto input = ops::testing::RandomData(c.height * c.width * ch, 45, -3.0f, 3.0f);
    const ops::Shape map{1, c.height, c.width, ch};
    // Stride 1 with SAME padding keeps the map size, so this one count fits the results of all
    // three stages.
    const std::size_t count = static_cast<std::size_t>(c.height * c.width * ch);

    ops::reference::DepthwiseConv2D dw(window.Value(), 1, ch, 1,
                                       {ops::Shape{1, c.kernel, c.kernel, ch}, dwFilter},
                                       {ops::Shape{ch}, dwBias}, ops::RangeOf(c.depthwise));
    // Only the map sizes are set here. The rest stays at Window2D's defaults, and this stage
    // relies on them describing a plain 1x1 pass.
    ops::Window2D pointwise;
    pointwise.inH = pointwise.outH = c.height;
    pointwise.inW = pointwise.outW = c.width;
    ops::reference::Conv2D pw(pointwise, 1, ch, ch, {ops::Shape{ch, 1, 1, ch}, pwFilter},
                              {ops::Shape{ch}, pwBias}, ops::RangeOf(c.pointwise));
    ops::reference::Add add(map, map, map, ops::RangeOf(c.add));
    // Each stage reads the buffer that the stage before it filled, so the intermediate results are
    // kept in named vectors that outlive the pointers taken from them. The ADD goes back to the
    // original input, which makes it the residual sum.
    const auto afterDw = ops::testing::RunKernel(dw, {input.data()}, count);
    const auto afterPw = ops::testing::RunKernel(pw, {afterDw.data()}, count);
    const auto expected = ops::testing::RunKernel(add, {input.data(), afterPw.data()}, count);

    // The block has a range type of its own. It takes one range per stage, because clamping only
    // the final sum would give other values whenever an inner stage has an activation.
    auto range = [](Activation a) {
        const ops::ActivationRange r = ops::RangeOf(a);
        return DepthwiseBlock::Range{r.min, r.max};
    };
    // The pool is declared before the block that holds its handle, so it is destroyed after the
    // block.
    ops::ThreadPool pool(c.threads);
    DepthwiseBlock block(window.Value(), c.channels, dwFilter, dwBias, range(c.depthwise), pwFilter,
                         pwBias, range(c.pointwise), range(c.add), pool.Handle());
    // Sentinels past the end catch writes outside the output.
    std::vector<float> output(count + 16, -99.0f);
    const float* inputs[] = {input.data()};
    ASSERT_TRUE(block.Run(inputs, output.data()).IsOk());
    // The comparison allows a tolerance, since fused arithmetic may round differently from three
    // separate kernels.
    ops::testing::ExpectClose({output.begin(), output.begin() + count}, expected, 1e-4f, 1e-4f);
    for (std::size_t k = count; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

// The case name becomes part of the test's name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, DepthwiseBlockTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 8x8 map stays 8x8 only in the first window: stride 2 gives 4x4 and VALID gives 8 - 3 + 1 = 6
// per side, and neither could be added to the input. Twelve channels fail because they are not
// whole groups of eight.
TEST(DepthwiseBlockSupports, SameSizeWindowsOverFewWholeVectors) {
    const auto same = ops::ResolveWindow(ops::Padding::Same, 8, 8, 3, 3, 1, 1, 1, 1).Value();
    const auto strided = ops::ResolveWindow(ops::Padding::Same, 8, 8, 3, 3, 2, 2, 1, 1).Value();
    const auto valid = ops::ResolveWindow(ops::Padding::Valid, 8, 8, 3, 3, 1, 1, 1, 1).Value();
    EXPECT_TRUE(DepthwiseBlock::Supports(same, 8));
    EXPECT_TRUE(DepthwiseBlock::Supports(same, DepthwiseBlock::kMaxChannels));
    EXPECT_FALSE(DepthwiseBlock::Supports(same, DepthwiseBlock::kMaxChannels + 8));
    EXPECT_FALSE(DepthwiseBlock::Supports(same, 12));
    EXPECT_FALSE(DepthwiseBlock::Supports(strided, 8));
    EXPECT_FALSE(DepthwiseBlock::Supports(valid, 8));
}

}  // namespace
}  // namespace tflite
