// The reference kernels against small cases worked out by hand, so the ground truth is right.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/tflite/ops/OpsTestSupport.h"

namespace tflite::ops {
namespace {

using testing::Create;
using testing::ExpectClose;
using testing::RunKernel;

// Every test in the file takes its kernels from this one const factory, and each kernel is built
// for the shapes and parameters passed at creation, so a new shape or activation needs a new
// kernel.
const KernelFactory kReference(Backend::Reference);

// Gives `count` values rising by one from `start`: Iota(5) is 1, 2, 3, 4, 5 and Iota(9, -9) runs
// from -9 to -1. Small whole numbers are exact in float, which is why tests built on them can
// compare with zero tolerance. `count` must not be negative, because it is cast to an unsigned
// size.
std::vector<float> Iota(int count, float start = 1.0f) {
    std::vector<float> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] = start + static_cast<float>(i);
    return v;
}

// With stride 1 the total padding is (4 - 1) * 1 + 3 - 4 = 2, so one row and column of zeros lies
// on each side. The top left output sees only 1 + 2 + 5 + 6 = 14, while the one at row 1, column 1
// sees all nine taps: 1 + 2 + 3 + 5 + 6 + 7 + 9 + 10 + 11 = 54.
TEST(ReferenceConv2D, Same3x3OnFourByFourSumsTheNeighbourhood) {
    const std::vector<float> input = Iota(16);  // rows 1..4, 5..8, 9..12, 13..16
    const std::vector<float> ones(9, 1.0f);
    const std::vector<float> bias{0.5f};
    Conv2DParams p;
    p.padding = Padding::Same;
    auto k =
        Create(kReference.Conv2D(p, {1, 4, 4, 1}, {{1, 3, 3, 1}, ones}, {{1}, bias}, {1, 4, 4, 1}));
    ASSERT_TRUE(k);
    // These are the plain neighbourhood sums; the loop below adds the bias once to each output. A
    // half is exact in float, so the comparison can stay exact.
    const std::vector<float> expected{14, 24, 30, 22, 33, 54, 63, 45,
                                      57, 90, 99, 69, 46, 72, 78, 54};
    std::vector<float> withBias;
    for (float e : expected)
        withBias.push_back(e + 0.5f);
    ExpectClose(RunKernel(*k, {input.data()}, 16), withBias, 0, 0);
}

TEST(ReferenceConv2D, SameStride2PadsOnlyAfterWhenTotalIsOdd) {
    // total = (2 - 1) * 2 + 3 - 4 = 1: nothing before, one row/column after.
    const std::vector<float> input = Iota(16);
    const std::vector<float> ones(9, 1.0f);
    Conv2DParams p;
    p.padding = Padding::Same;
    p.strideH = p.strideW = 2;
    auto k = Create(kReference.Conv2D(p, {1, 4, 4, 1}, {{1, 3, 3, 1}, ones}, {}, {1, 2, 2, 1}));
    ASSERT_TRUE(k);
    // The windows start at rows and columns 0 and 2. The first covers rows 0-2 and columns 0-2 and
    // gives 54; the second has only columns 2 and 3 left, 3 + 4 + 7 + 8 + 11 + 12 = 45. Padding
    // placed before the input instead would turn the first value into 14.
    ExpectClose(RunKernel(*k, {input.data()}, 4), {54, 45, 72, 54}, 0, 0);
}

// Powers of ten show which weight met which input: 1 * 1 + 2 * 10 = 21 and 1 * 100 + 2 * 1000 =
// 2100. Reading the filter with input and output swapped would give 201 and 2010.
TEST(ReferenceConv2D, FilterIsOutputHeightWidthInput) {
    const std::vector<float> input{1, 2};
    const std::vector<float> filter{1, 10, 100, 1000};  // O0 = (1, 10), O1 = (100, 1000)
    Conv2DParams p;
    auto k = Create(kReference.Conv2D(p, {1, 1, 1, 2}, {{2, 1, 1, 2}, filter}, {}, {1, 1, 1, 2}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 2), {21, 2100}, 0, 0);

    // The second kernel differs only in its activation. The raw sums 21 and 2100 both stop at 6,
    // and the negated input gives -21 and -2100, which both stop at 0, so the two runs reach both
    // limits.
    p.activation = Activation::Relu6;
    const std::vector<float> negative{-1, -2};
    auto relu6 =
        Create(kReference.Conv2D(p, {1, 1, 1, 2}, {{2, 1, 1, 2}, filter}, {}, {1, 1, 1, 2}));
    ASSERT_TRUE(relu6);
    ExpectClose(RunKernel(*relu6, {input.data()}, 2), {6, 6}, 0, 0);
    ExpectClose(RunKernel(*relu6, {negative.data()}, 2), {0, 0}, 0, 0);
}

// Two taps with dilation 2 span (2 - 1) * 2 + 1 = 3 inputs, so five inputs leave three positions.
// The first is 1 * 1 + 3 * 10 = 31; without the dilation it would be 1 + 2 * 10 = 21.
TEST(ReferenceConv2D, DilationSkipsInputs) {
    const std::vector<float> input = Iota(5);
    const std::vector<float> filter{1, 10};
    Conv2DParams p;
    p.dilationW = 2;
    auto k = Create(kReference.Conv2D(p, {1, 1, 5, 1}, {{1, 1, 2, 1}, filter}, {}, {1, 1, 3, 1}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 3), {31, 42, 53}, 0, 0);
}

// Each input channel yields two neighbouring outputs: channel 0 gives 1 * 1 and 1 * 2, channel 1
// gives 2 * 3 and 2 * 4. The bias is nonzero only for the last output, 8 + 0.5, so a bias applied
// to the wrong channel shows.
TEST(ReferenceDepthwiseConv2D, MultiplierOrdersOutputsByInputChannel) {
    const std::vector<float> input{1, 2};
    const std::vector<float> filter{1, 2, 3, 4};
    DepthwiseConv2DParams p;
    p.depthMultiplier = 2;
    const std::vector<float> bias{0, 0, 0, 0.5f};
    auto k = Create(kReference.DepthwiseConv2D(p, {1, 1, 1, 2}, {{1, 1, 1, 4}, filter}, {{4}, bias},
                                               {1, 1, 1, 4}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 4), {1, 2, 6, 8.5f}, 0, 0);
}

TEST(ReferenceDepthwiseConv2D, ChannelsStaySeparate) {
    // Channel 0: values 1..9 summed by an all-ones 3x3; channel 1: 10..90, centre tap only.
    std::vector<float> input;
    // Channels are the innermost dimension, so the two values of a pixel are pushed together.
    for (int i = 1; i <= 9; ++i) {
        input.push_back(static_cast<float>(i));
        input.push_back(10.0f * static_cast<float>(i));
    }
    std::vector<float> filter(18, 0.0f);
    for (int t = 0; t < 9; ++t)
        filter[static_cast<std::size_t>(t * 2)] = 1.0f;
    // The weight for tap t and channel c sits at t * 2 + c. Tap 4 is the centre of the 3x3 window,
    // so channel 1 returns its fifth value, 50, while channel 0 sums to 45.
    filter[4 * 2 + 1] = 1.0f;
    DepthwiseConv2DParams p;
    auto k = Create(
        kReference.DepthwiseConv2D(p, {1, 3, 3, 2}, {{1, 3, 3, 2}, filter}, {}, {1, 1, 1, 2}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 2), {45, 50}, 0, 0);
}

// Shapes line up from the last dimension, so [3] acts as [1,3] and is repeated for both rows,
// while the single column of [2,1] is repeated across three columns. Row 0 adds 1 to 10, 20, 30
// and row 1 adds 2.
TEST(ReferenceAdd, BroadcastsSizeOneAndMissingDimensions) {
    const std::vector<float> a{1, 2};        // [2,1]
    const std::vector<float> b{10, 20, 30};  // [3]
    auto k = Create(kReference.Add({}, {2, 1}, {3}, {2, 3}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {a.data(), b.data()}, 6), {11, 21, 31, 12, 22, 32}, 0, 0);
}

// The sums before clamping are -4, 2 and 10: one below the range, one inside it and one above.
TEST(ReferenceAdd, Relu6Clamps) {
    const std::vector<float> a{-5, 1, 5};
    const std::vector<float> b{1, 1, 5};
    AddParams p;
    p.activation = Activation::Relu6;
    auto k = Create(kReference.Add(p, {3}, {3}, {3}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {a.data(), b.data()}, 3), {0, 2, 6}, 0, 0);
}

TEST(ReferencePad, ZerosAroundTheInput) {
    const std::vector<float> input{1, 2, 3, 4};
    PadParams p;
    // One pair per dimension, the amount before and then the amount after: here one row above the
    // image and one column to its right. The uneven pairs would expose a swap of before and after.
    p.paddings = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
    auto k = Create(kReference.Pad(p, {1, 2, 2, 1}, {1, 3, 3, 1}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 9), {0, 0, 0, 1, 2, 0, 3, 4, 0}, 0, 0);
}

// The channel is the innermost dimension, so the zeros follow each pixel's own two values rather
// than gathering at the end of the buffer.
TEST(ReferencePad, ChannelPaddingAppendsZeroChannels) {
    const std::vector<float> input{1, 2, 3, 4};
    PadParams p;
    p.paddings = {{0, 0}, {0, 0}, {0, 0}, {0, 2}};
    auto k = Create(kReference.Pad(p, {1, 1, 2, 2}, {1, 1, 2, 4}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 8), {1, 2, 0, 0, 3, 4, 0, 0}, 0, 0);
}

// The total padding is (2 - 1) * 2 + 2 - 3 = 1, placed after the input, so the last window holds
// one real value, -1, and three padded positions.
TEST(ReferenceMaxPool2D, SamePaddingTakesNoPartInTheMaximum) {
    // All negative: a padded zero would win if padding took part.
    const std::vector<float> input = Iota(9, -9.0f);  // -9..-1
    Pool2DParams p;
    p.padding = Padding::Same;
    p.filterH = p.filterW = 2;
    p.strideH = p.strideW = 2;
    auto k = Create(kReference.MaxPool2D(p, {1, 3, 3, 1}, {1, 2, 2, 1}));
    ASSERT_TRUE(k);
    // Windows: rows 0-1 x cols 0-1, rows 0-1 x col 2, row 2 x cols 0-1, row 2 x col 2.
    ExpectClose(RunKernel(*k, {input.data()}, 4), {-5, -4, -2, -1}, 0, 0);
}

// The source coordinate is (i + 0.5) * 2 / 4 - 0.5. The input equals x + 2y at every pixel, so
// each output can be checked from its clamped coordinates: row 1, column 1 is 0.25 + 2 * 0.25 =
// 0.75.
TEST(ReferenceResizeBilinear, HalfPixelCentresTwoToFour) {
    const std::vector<float> input{0, 1, 2, 3};
    ResizeBilinearParams p;
    p.halfPixelCenters = true;
    auto k = Create(kReference.ResizeBilinear(p, {1, 2, 2, 1}, {1, 4, 4, 1}));
    ASSERT_TRUE(k);
    // Source coordinates -0.25, 0.25, 0.75, 1.25; the outer ones clamp to the edge.
    ExpectClose(RunKernel(*k, {input.data()}, 16),
                {0, 0.25f, 0.75f, 1, 0.5f, 0.75f, 1.25f, 1.5f, 1.5f, 1.75f, 2.25f, 2.5f, 2, 2.25f,
                 2.75f, 3},
                1e-6f, 0);
}

// Aligned corners scale by (2 - 1) / (3 - 1) = 0.5, which puts the samples at 0, 0.5 and 1. With
// neither option set the scale is 2 / 4 and the samples are 0, 0.5, 1 and 1.5; the last clamps to
// 1, so the final two rows and columns repeat.
TEST(ReferenceResizeBilinear, AlignCornersAndLegacy) {
    const std::vector<float> input{0, 1, 2, 3};
    ResizeBilinearParams aligned;
    aligned.alignCorners = true;
    auto a = Create(kReference.ResizeBilinear(aligned, {1, 2, 2, 1}, {1, 3, 3, 1}));
    ASSERT_TRUE(a);
    ExpectClose(RunKernel(*a, {input.data()}, 9), {0, 0.5f, 1, 1, 1.5f, 2, 2, 2.5f, 3}, 1e-6f, 0);

    auto legacy = Create(kReference.ResizeBilinear({}, {1, 2, 2, 1}, {1, 4, 4, 1}));
    ASSERT_TRUE(legacy);
    ExpectClose(RunKernel(*legacy, {input.data()}, 16),
                {0, 0.5f, 1, 1, 1, 1.5f, 2, 2, 2, 2.5f, 3, 3, 2, 2.5f, 3, 3}, 1e-6f, 0);
}

TEST(ReferenceDepthToSpace, BlockOrderIsRowThenColumnThenChannel) {
    const std::vector<float> input = Iota(8, 0.0f);  // 1x1x1x8 -> 1x2x2x2
    DepthToSpaceParams p;
    auto k = Create(kReference.DepthToSpace(p, {1, 1, 1, 8}, {1, 2, 2, 2}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 8), {0, 1, 2, 3, 4, 5, 6, 7}, 0, 0);

    // Two input pixels side by side interleave row by row.
    auto wide = Create(kReference.DepthToSpace(p, {1, 1, 2, 4}, {1, 2, 4, 1}));
    // Pixel 0 becomes the block 0 1 / 2 3 and pixel 1 the block 4 5 / 6 7. Output row 0 therefore
    // reads 0, 1, 4, 5, which a plain copy of the input would not give.
    ASSERT_TRUE(wide);
    ExpectClose(RunKernel(*wide, {input.data()}, 8), {0, 1, 4, 5, 2, 3, 6, 7}, 0, 0);
}

// Joining along axis 1 alternates between the inputs for each outer index: two values of a, then
// one of b.
TEST(ReferenceConcatenation, MiddleAndLastAxes) {
    const std::vector<float> a{1, 2, 3, 4};  // [2,2,1]
    const std::vector<float> b{5, 6};        // [2,1,1]
    const std::vector<Shape> shapes{{2, 2, 1}, {2, 1, 1}};
    ConcatenationParams p;
    p.axis = 1;
    auto k = Create(kReference.Concatenation(p, shapes, {2, 3, 1}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {a.data(), b.data()}, 6), {1, 2, 5, 3, 4, 6}, 0, 0);

    const std::vector<Shape> last{{2, 2}, {2, 1}};
    // A negative axis counts from the end, so -1 means axis 1 for these rank 2 shapes, and the
    // same data must come out in the same order.
    p.axis = -1;
    auto k2 = Create(kReference.Concatenation(p, last, {2, 3}));
    ASSERT_TRUE(k2);
    ExpectClose(RunKernel(*k2, {a.data(), b.data()}, 6), {1, 2, 5, 3, 4, 6}, 0, 0);
}

// The function is 1 / (1 + e^-x), so ln 3 gives 1 / (1 + 1/3) = 0.75 and -ln 3 gives 1 / (1 + 3) =
// 0.25. The logarithm and the exponential round, hence the small tolerance.
TEST(ReferenceLogistic, KnownValues) {
    const std::vector<float> input{0.0f, std::log(3.0f), -std::log(3.0f)};
    auto k = Create(kReference.Logistic({3}, {3}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {input.data()}, 3), {0.5f, 0.75f, 0.25f}, 1e-6f, 0);
}

TEST(ReferenceReshape, CopiesOrLeavesAnAliasedBuffer) {
    std::vector<float> data{1, 2, 3, 4, 5, 6};
    auto k = Create(kReference.Reshape({1, 2, 3}, {6}));
    ASSERT_TRUE(k);
    ExpectClose(RunKernel(*k, {data.data()}, 6), data, 0, 0);
    // The second run passes the same buffer as input and output, and the values must survive it.
    const float* in = data.data();
    ASSERT_TRUE(k->Run({&in, 1}, data.data()).IsOk());
    ExpectClose(data, {1, 2, 3, 4, 5, 6}, 0, 0);
}

}  // namespace
}  // namespace tflite::ops
