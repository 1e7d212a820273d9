// MAX_POOL_2D and RESIZE_BILINEAR on XNNPACK against the reference kernels.
#include <gtest/gtest.h>

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/OutputShapes.h"

namespace tflite::ops {
namespace {

using testing::Create;
using testing::ExpectClose;
using testing::RandomData;
using testing::RunKernel;

// Interpolation weights are computed in another order: a few float roundings of values <= 3.
constexpr float kResizeAtol = 1e-5f;

// Filled by position in PoolCases: the window comes before the strides, and mixing them up would
// still compile.
struct PoolCase {
    int batch, height, width, channels, filterH, filterW, strideH, strideW;
    Padding padding;
    Activation activation;
};

// Strides are joined without a separator, so they must stay single digits to keep the names
// unambiguous.
std::string PoolName(const ::testing::TestParamInfo<PoolCase>& info) {
    const PoolCase& c = info.param;
    auto s = [](int v) { return std::to_string(v); };
    return "n" + s(c.batch) + "_" + s(c.height) + "x" + s(c.width) + "x" + s(c.channels) + "_f" +
           s(c.filterH) + "x" + s(c.filterW) + "_s" + s(c.strideH) + s(c.strideW) + "_" +
           ToString(c.padding) + "_" + ToString(c.activation);
}

std::vector<PoolCase> PoolCases() {
    struct Geometry {
        int n, h, w, c, fh, fw, sh, sw;
    };
    // The 5x7 row with a 2x2 window and stride 2 gives 3x4 with SAME and 2x3 with VALID, which
    // drops the last row and column.
    const std::vector<Geometry> geometries{
        {1, 8, 8, 192, 2, 2, 2, 2},  // as in the landmark models
        {1, 5, 7, 3, 2, 2, 2, 2},    // odd sizes: SAME pads after
        {2, 6, 6, 5, 3, 3, 2, 2},    // overlapping windows
        {1, 7, 7, 9, 3, 2, 1, 2},    // non-square window and strides
        {1, 4, 4, 4, 1, 1, 2, 2},    // 1x1 window: the reference kernel on both backends
    };
    // Four rows per geometry, 5 * 2 * 2 = 20 in all.
    std::vector<PoolCase> cases;
    for (const Geometry& g : geometries) {
        for (Padding padding : {Padding::Same, Padding::Valid}) {
            for (Activation activation : {Activation::None, Activation::Relu6}) {
                cases.push_back({g.n, g.h, g.w, g.c, g.fh, g.fw, g.sh, g.sw, padding, activation});
            }
        }
    }
    return cases;
}

class MaxPool2DBackends : public ::testing::TestWithParam<PoolCase> {};

// Runs both backends on one input for each row. The output shape is derived from the window,
// strides and padding.
TEST_P(MaxPool2DBackends, XnnpackMatchesReference) {
    const PoolCase& c = GetParam();
    // The strides come before the window here, the reverse of PoolCase.
    Pool2DParams p{c.padding, c.strideH, c.strideW, c.filterH, c.filterW, c.activation};
    const Shape input{c.batch, c.height, c.width, c.channels};
    auto outShape = MaxPool2DOutputShape(p, input);
    ASSERT_TRUE(outShape.IsOk()) << outShape.Message();
    auto xnn = Create(KernelFactory(Backend::Xnnpack).MaxPool2D(p, input, outShape.Value()));
    auto ref = Create(KernelFactory(Backend::Reference).MaxPool2D(p, input, outShape.Value()));
    ASSERT_TRUE(xnn && ref);
    // For a 1x1 window the XNNPACK factory is expected to return the reference kernel, so in those
    // rows the comparison below sets the reference against itself. Changing which windows XNNPACK
    // takes means changing this condition.
    EXPECT_EQ(xnn->RunsOn(), c.filterH * c.filterW > 1 ? Backend::Xnnpack : Backend::Reference);
    // Mostly negative with some above 6, so padding and the clamp both show.
    const std::vector<float> data = RandomData(input.NumElements(), 11, -8, 7);
    const std::int64_t n = outShape->NumElements();
    // A maximum is one of the inputs or a clamp limit, never a computed value, so the tolerance is
    // zero.
    ExpectClose(RunKernel(*xnn, {data.data()}, n), RunKernel(*ref, {data.data()}, n), 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MaxPool2DBackends, ::testing::ValuesIn(PoolCases()), PoolName);

// The two flags give three usable modes; setting both is refused at creation, so the table has no
// such row.
struct ResizeCase {
    int batch, inH, inW, channels, outH, outW;
    bool alignCorners, halfPixelCenters;
};

std::string ResizeName(const ::testing::TestParamInfo<ResizeCase>& info) {
    const ResizeCase& c = info.param;
    auto s = [](int v) { return std::to_string(v); };
    // With neither flag set the row is named Legacy.
    const char* mode =
        c.alignCorners ? "AlignCorners" : (c.halfPixelCenters ? "HalfPixel" : "Legacy");
    return "n" + s(c.batch) + "_" + s(c.inH) + "x" + s(c.inW) + "x" + s(c.channels) + "_to_" +
           s(c.outH) + "x" + s(c.outW) + "_" + mode;
}

// Three rows per geometry, one for each mode, 15 in all.
std::vector<ResizeCase> ResizeCases() {
    struct Geometry {
        int n, ih, iw, c, oh, ow;
    };
    const std::vector<Geometry> geometries{
        {1, 8, 8, 32, 16, 16},  // x2 as in the models
        {1, 7, 7, 5, 14, 14},   // odd size, odd channels
        {2, 3, 5, 3, 7, 4},     // up in one axis, down in the other
        {1, 2, 2, 1, 4, 4},     // the hand-computed case
        {1, 6, 4, 9, 3, 2},     // down-sampling
    };
    std::vector<ResizeCase> cases;
    for (const Geometry& g : geometries) {
        // The modes place output pixels differently. Going from 2 to 4, output index 1 reads
        // position 1.5 * 0.5 - 0.5 = 0.25 with half-pixel centers, 1 * 1 / 3 = 0.33 with aligned
        // corners and 1 * 0.5 = 0.5 with neither.
        cases.push_back({g.n, g.ih, g.iw, g.c, g.oh, g.ow, false, true});
        cases.push_back({g.n, g.ih, g.iw, g.c, g.oh, g.ow, true, false});
        cases.push_back({g.n, g.ih, g.iw, g.c, g.oh, g.ow, false, false});
    }
    return cases;
}

class ResizeBilinearBackends : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeBilinearBackends, XnnpackMatchesReference) {
    const ResizeCase& c = GetParam();
    ResizeBilinearParams p{c.alignCorners, c.halfPixelCenters};
    const Shape input{c.batch, c.inH, c.inW, c.channels};
    // The target size is an input of this op, so it comes from the row instead of a shape
    // function. Batch and channels must stay the same.
    const Shape output{c.batch, c.outH, c.outW, c.channels};
    auto xnn = Create(KernelFactory(Backend::Xnnpack).ResizeBilinear(p, input, output));
    auto ref = Create(KernelFactory(Backend::Reference).ResizeBilinear(p, input, output));
    ASSERT_TRUE(xnn && ref);
    // Interpolation stays between its source values, so outputs are also within -3 and 3, the
    // range that kResizeAtol assumes.
    const std::vector<float> data = RandomData(input.NumElements(), 12, -3, 3);
    const std::int64_t n = output.NumElements();
    // The relative part is zero, so the bound is the same 1e-5 for every element, however small
    // the expected value.
    ExpectClose(RunKernel(*xnn, {data.data()}, n), RunKernel(*ref, {data.data()}, n), kResizeAtol,
                0);
}

INSTANTIATE_TEST_SUITE_P(Table, ResizeBilinearBackends, ::testing::ValuesIn(ResizeCases()),
                         ResizeName);

}  // namespace
}  // namespace tflite::ops
