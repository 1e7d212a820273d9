// CONV_2D and DEPTHWISE_CONV_2D on XNNPACK against the reference kernels, over tables of shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/ThreadPool.h"

namespace tflite::ops {
namespace {

using testing::Create;
using testing::ExpectClose;
using testing::RandomData;
using testing::RunKernel;

// Float sums in another order: the bound grows with the number of terms (up to ~300 here).
constexpr float kConvAtol = 1e-4f;
// ExpectClose adds this to the absolute part: the bound is atol + rtol * |expected|. An expected
// 10 may be off by 1e-4 + 1e-3 = 1.1e-3, while a value near zero still has 1e-4 to spare.
constexpr float kConvRtol = 1e-4f;

// One row of either table. Cases fills it by position and the first eleven fields are all int, so
// a swapped pair would still compile and only change what is tested.
struct ConvCase {
    int batch, height, width, inChannels, outChannels;  // outChannels: multiplier for depthwise
    int kernelH, kernelW, strideH, strideW, dilationH, dilationW;
    Padding padding;
    Activation activation;
    int threads;
};

// gtest needs a distinct name for each row, so every field goes in. Strides and dilations are
// joined without a separator, which stays unambiguous only while they are single digits: 1 and 11
// would read the same as 11 and 1.
std::string Name(const ::testing::TestParamInfo<ConvCase>& info) {
    const ConvCase& c = info.param;
    auto s = [](int v) { return std::to_string(v); };
    return "n" + s(c.batch) + "_" + s(c.height) + "x" + s(c.width) + "x" + s(c.inChannels) + "_o" +
           s(c.outChannels) + "_k" + s(c.kernelH) + "x" + s(c.kernelW) + "_s" + s(c.strideH) +
           s(c.strideW) + "_d" + s(c.dilationH) + s(c.dilationW) + "_" + ToString(c.padding) + "_" +
           ToString(c.activation) + "_t" + s(c.threads);
}

// Geometries x padding x activation x threads.
std::vector<ConvCase> Cases(bool depthwise) {
    struct Geometry {
        int n, h, w, ic, oc, kh, kw, sh, sw, dh, dw;
    };
    // Each row runs with VALID padding too, so the dilated kernel, (k - 1) * d + 1, must fit the
    // input. A 3x3 kernel with dilation 2 spans 5 and fits the 6x6 input.
    std::vector<Geometry> geometries{
        {1, 5, 5, 3, 4, 3, 3, 1, 1, 1, 1},     // odd size, 3 channels
        {1, 8, 8, 8, 16, 1, 1, 1, 1, 1, 1},    // 1x1 as in the detector
        {1, 7, 9, 5, 7, 3, 3, 2, 2, 1, 1},     // stride 2, channels not multiple of 4
        {2, 6, 6, 4, 3, 3, 3, 1, 1, 2, 2},     // dilation, batch 2
        {1, 9, 7, 17, 9, 5, 3, 2, 1, 1, 2},    // non-square kernel, mixed stride and dilation
        {1, 4, 4, 1, 1, 3, 3, 1, 1, 1, 1},     // single channel
        {1, 10, 10, 24, 2, 3, 3, 2, 2, 1, 1},  // stride 2 on an even size
    };
    // Here oc stops being a channel count and becomes the depth multiplier: 4 % 3 + 1 = 2, 3 % 3 +
    // 1 = 1, 2 % 3 + 1 = 3.
    if (depthwise) {
        for (Geometry& g : geometries)
            g.oc = g.oc % 3 + 1;  // multipliers 1..3
        // Added after the loop, which would have turned its multiplier of 1 into 2. The 33
        // channels are one more than a multiple of 4, 8, 16 or 32.
        geometries.push_back({1, 6, 6, 33, 1, 3, 3, 1, 1, 1, 1});
    }
    // Each geometry gives 2 * 2 * 2 = 8 rows: 7 geometries make 56 for CONV_2D, 8 make 64 for
    // depthwise.
    std::vector<ConvCase> cases;
    for (const Geometry& g : geometries) {
        for (Padding padding : {Padding::Same, Padding::Valid}) {
            for (Activation activation : {Activation::None, Activation::Relu6}) {
                for (int threads : {1, 4}) {
                    cases.push_back({g.n, g.h, g.w, g.ic, g.oc, g.kh, g.kw, g.sh, g.sw, g.dh, g.dw,
                                     padding, activation, threads});
                }
            }
        }
    }
    return cases;
}

// Runs the XNNPACK kernel twice on other buffers and back, so a stale set-up would show.
void CompareBackends(Kernel& xnn, Kernel& ref, const std::vector<float>& input,
                     std::int64_t outCount) {
    // Kept for the last step, which must reproduce these values after the kernel has seen other
    // data.
    const std::vector<float> expected = RunKernel(ref, {input.data()}, outCount);
    ExpectClose(RunKernel(xnn, {input.data()}, outCount), expected, kConvAtol, kConvRtol);
    // Same size as the input, since the kernels were created for one shape. Only the values and
    // the buffer address differ.
    const std::vector<float> other = RandomData(static_cast<std::int64_t>(input.size()), 99, -3, 3);
    ExpectClose(RunKernel(xnn, {other.data()}, outCount), RunKernel(ref, {other.data()}, outCount),
                kConvAtol, kConvRtol);
    std::vector<float> again(static_cast<std::size_t>(outCount));
    const float* in = input.data();
    // Back to the first input pointer, given as a list of one. A kernel still bound to the second
    // buffer would return results for that data and miss the saved expectation.
    ASSERT_TRUE(xnn.Run({&in, 1}, again.data()).IsOk());
    ExpectClose(again, expected, kConvAtol, kConvRtol);
}

class Conv2DBackends : public ::testing::TestWithParam<ConvCase> {};

// Both kernels are built from the same parameters, filter and bias, then CompareBackends runs them
// on the same data. The reference result is the expected one.
TEST_P(Conv2DBackends, XnnpackMatchesReference) {
    const ConvCase& c = GetParam();
    Conv2DParams p{c.padding, c.strideH, c.strideW, c.dilationH, c.dilationW, c.activation};
    const Shape input{c.batch, c.height, c.width, c.inChannels};
    // The filter holds one kernelH x kernelW x inChannels block per output channel. The first row
    // has 4 * 3 * 3 * 3 = 108 values.
    const Shape filterShape{c.outChannels, c.kernelH, c.kernelW, c.inChannels};
    // Derived from the parameters rather than listed in the table. A 5x5 input with a 3x3 kernel
    // at stride 1 gives 5x5 with SAME and 3x3 with VALID.
    auto outShape = Conv2DOutputShape(p, input, filterShape);
    ASSERT_TRUE(outShape.IsOk()) << outShape.Message();
    // Fixed seeds make a failure repeatable. Filter, bias and input each take their own seed, so
    // none repeats the sequence of another.
    std::vector<float> filter = RandomData(filterShape.NumElements(), 1);
    std::vector<float> bias = RandomData(c.outChannels, 2);
    // Declared before the kernel that gets its handle, so it is destroyed after that kernel.
    ThreadPool pool(static_cast<std::size_t>(c.threads));
    auto xnn = Create(
        KernelFactory(Backend::Xnnpack, pool.Handle())
            .Conv2D(p, input, {filterShape, filter}, {{c.outChannels}, bias}, outShape.Value()));
    auto ref = Create(
        KernelFactory(Backend::Reference)
            .Conv2D(p, input, {filterShape, filter}, {{c.outChannels}, bias}, outShape.Value()));
    // Create has already recorded the error. Stopping here keeps the null pointer from being
    // dereferenced below.
    ASSERT_TRUE(xnn && ref);
    // Without this check a fallback to the reference kernel would pass unnoticed, as the reference
    // would be compared with itself.
    EXPECT_EQ(xnn->RunsOn(), Backend::Xnnpack);
    // The kernels own their copies: the caller's buffers may change or go away.
    std::fill(filter.begin(), filter.end(), std::numeric_limits<float>::quiet_NaN());
    // A kernel that still read these buffers would produce NaN. ExpectClose tests for !(difference
    // <= bound), so NaN counts as a miss even if both sides have it.
    std::fill(bias.begin(), bias.end(), std::numeric_limits<float>::quiet_NaN());
    CompareBackends(*xnn, *ref, RandomData(input.NumElements(), 3, -3, 3), outShape->NumElements());
}

INSTANTIATE_TEST_SUITE_P(Table, Conv2DBackends, ::testing::ValuesIn(Cases(false)), Name);

// An empty bias argument must give the same output as four explicit zeros, on each backend
// separately. The backends are not compared with each other here.
TEST(Conv2DBackendsBias, AbsentBiasIsZero) {
    Conv2DParams p;
    p.padding = Padding::Same;
    const Shape input{1, 5, 5, 3};
    const Shape filterShape{4, 3, 3, 3};
    const std::vector<float> filter = RandomData(filterShape.NumElements(), 4);
    const std::vector<float> zeros(4, 0.0f);
    const std::vector<float> data = RandomData(input.NumElements(), 5);
    for (Backend backend : {Backend::Reference, Backend::Xnnpack}) {
        const KernelFactory factory(backend);
        // SAME padding keeps the 5x5 size, so the output shape is written out: 1 * 5 * 5 * 4 = 100
        // values, the count passed to RunKernel.
        auto without = Create(factory.Conv2D(p, input, {filterShape, filter}, {}, {1, 5, 5, 4}));
        auto with =
            Create(factory.Conv2D(p, input, {filterShape, filter}, {{4}, zeros}, {1, 5, 5, 4}));
        ASSERT_TRUE(without && with);
        // With both tolerances at zero the values must be equal, though -0 and +0 still compare
        // equal.
        ExpectClose(RunKernel(*without, {data.data()}, 100), RunKernel(*with, {data.data()}, 100),
                    0, 0);
    }
}

class DepthwiseConv2DBackends : public ::testing::TestWithParam<ConvCase> {};

// Follows the same steps as the CONV_2D test, but outChannels in the row is now the multiplier,
// and the real channel count has to be derived from it.
TEST_P(DepthwiseConv2DBackends, XnnpackMatchesReference) {
    const ConvCase& c = GetParam();
    // The multiplier sits between the dilations and the activation, a field that Conv2DParams does
    // not have.
    DepthwiseConv2DParams p{c.padding,   c.strideH,     c.strideW,   c.dilationH,
                            c.dilationW, c.outChannels, c.activation};
    // Each input channel yields its own group of outputs: 3 channels with multiplier 2 make 6.
    const int outChannels = c.inChannels * c.outChannels;
    const Shape input{c.batch, c.height, c.width, c.inChannels};
    // The leading dimension is 1 and the last one counts output channels, not input channels. For
    // 6 outputs and a 3x3 kernel that is 1 * 3 * 3 * 6 = 54 values.
    const Shape filterShape{1, c.kernelH, c.kernelW, outChannels};
    auto outShape = DepthwiseConv2DOutputShape(p, input, filterShape);
    ASSERT_TRUE(outShape.IsOk()) << outShape.Message();
    std::vector<float> filter = RandomData(filterShape.NumElements(), 6);
    std::vector<float> bias = RandomData(outChannels, 7);
    ThreadPool pool(static_cast<std::size_t>(c.threads));
    auto xnn = Create(KernelFactory(Backend::Xnnpack, pool.Handle())
                          .DepthwiseConv2D(p, input, {filterShape, filter}, {{outChannels}, bias},
                                           outShape.Value()));
    auto ref = Create(KernelFactory(Backend::Reference)
                          .DepthwiseConv2D(p, input, {filterShape, filter}, {{outChannels}, bias},
                                           outShape.Value()));
    ASSERT_TRUE(xnn && ref);
    // Overwritten after creation for the same reason as in the CONV_2D test: both kernels must
    // work from their own copies.
    std::fill(filter.begin(), filter.end(), std::numeric_limits<float>::quiet_NaN());
    std::fill(bias.begin(), bias.end(), std::numeric_limits<float>::quiet_NaN());
    CompareBackends(*xnn, *ref, RandomData(input.NumElements(), 8, -3, 3), outShape->NumElements());
}

INSTANTIATE_TEST_SUITE_P(Table, DepthwiseConv2DBackends, ::testing::ValuesIn(Cases(true)), Name);

}  // namespace
}  // namespace tflite::ops
