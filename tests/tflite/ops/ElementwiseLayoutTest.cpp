// ADD, LOGISTIC, PAD, DEPTH_TO_SPACE, RESHAPE and CONCATENATION on the XNNPACK backend against
// the reference kernels.
#include <gtest/gtest.h>

#include "tests/tflite/ops/OpsTestSupport.h"
#include "tflite/ops/OutputShapes.h"

namespace tflite::ops {
namespace {

using testing::Create;
using testing::ExpectClose;
using testing::ExpectExactlyEqual;
using testing::RandomData;
using testing::RunKernel;

// Checks the element-wise and data-moving ops by running both backends on the same random input.
// Most tests derive the output shape with a shape function, create one kernel per backend and
// compare the outputs. Ops that copy values, and a single float addition, must match exactly; only
// LOGISTIC gets a tolerance. Where the XNNPACK factory is expected to hand back a reference
// kernel, RunsOn is checked as well.
constexpr float kLogisticAtol = 1e-6f;  // XNNPACK's sigmoid is a rational approximation
constexpr float kLogisticRtol = 1e-5f;

// Gives 1x28x28x96 for a rank 4 shape. Rank 0 would leave an empty string, hence the fixed word.
std::string ShapeName(const Shape& s) {
    std::string name;
    for (int i = 0; i < s.Rank(); ++i)
        name += (i ? "x" : "") + std::to_string(s.Dim(i));
    return name.empty() ? "scalar" : name;
}

struct AddCase {
    Shape a, b;
    Activation activation;
};

class AddBackends : public ::testing::TestWithParam<AddCase> {};

// The output shape comes from broadcasting a and b, while each input buffer keeps the size of its
// own shape.
TEST_P(AddBackends, XnnpackMatchesReference) {
    const AddCase& c = GetParam();
    auto outShape = AddOutputShape(c.a, c.b);
    ASSERT_TRUE(outShape.IsOk());
    AddParams p{c.activation};
    auto xnn = Create(KernelFactory(Backend::Xnnpack).Add(p, c.a, c.b, outShape.Value()));
    auto ref = Create(KernelFactory(Backend::Reference).Add(p, c.a, c.b, outShape.Value()));
    ASSERT_TRUE(xnn && ref);
    // Sums range from -10 to 10, so RELU6 has values to clamp at both ends.
    const auto a = RandomData(c.a.NumElements(), 21, -5, 5);
    // Another seed, because with equal shapes the same seed would make b a copy of a.
    const auto b = RandomData(c.b.NumElements(), 22, -5, 5);
    const std::int64_t n = outShape->NumElements();
    // One float addition on both sides: the results are the same bits.
    ExpectExactlyEqual(RunKernel(*xnn, {a.data(), b.data()}, n),
                       RunKernel(*ref, {a.data(), b.data()}, n));
}

std::vector<AddCase> AddCases() {
    // Shapes are aligned at the last dimension. {2, 3, 1, 5} with {1, 1, 4, 5} gives {2, 3, 4, 5},
    // and {2, 1, 3, 1, 2} with {2, 1, 4, 2} gives {2, 2, 3, 4, 2}.
    const std::vector<std::pair<Shape, Shape>> shapes{
        {{1, 28, 28, 96}, {1, 28, 28, 96}},  // as in the models
        {{1, 5, 7, 3}, {1, 5, 7, 3}},
        {{2, 3, 1, 5}, {1, 1, 4, 5}},  // broadcasting both ways
        {{1, 3, 3, 6}, {6}},           // per-channel
        {{7}, {1}},
        {{2, 1, 3, 1, 2}, {2, 1, 4, 2}},  // rank 5 against rank 4
    };
    std::vector<AddCase> cases;
    for (const auto& [a, b] : shapes) {
        for (Activation act : {Activation::None, Activation::Relu6})
            cases.push_back({a, b, act});
    }
    return cases;
}

// The name needs both shapes and the activation, since each pair of shapes appears twice.
INSTANTIATE_TEST_SUITE_P(Table, AddBackends, ::testing::ValuesIn(AddCases()),
                         [](const ::testing::TestParamInfo<AddCase>& info) {
                             return ShapeName(info.param.a) + "_plus_" + ShapeName(info.param.b) +
                                    "_" + ToString(info.param.activation);
                         });

class LogisticBackends : public ::testing::TestWithParam<Shape> {};

// LOGISTIC keeps the shape, so the parameter serves as both input and output shape.
TEST_P(LogisticBackends, XnnpackMatchesReference) {
    const Shape& s = GetParam();
    auto xnn = Create(KernelFactory(Backend::Xnnpack).Logistic(s, s));
    auto ref = Create(KernelFactory(Backend::Reference).Logistic(s, s));
    ASSERT_TRUE(xnn && ref);
    // The range reaches both flat ends of the curve. At -12 the result is about 6e-6, where the
    // absolute tolerance decides; at 0.5 the bound is 1e-6 + 5e-6 = 6e-6.
    const auto data = RandomData(s.NumElements(), 23, -12, 12);
    ExpectClose(RunKernel(*xnn, {data.data()}, s.NumElements()),
                RunKernel(*ref, {data.data()}, s.NumElements()), kLogisticAtol, kLogisticRtol);
}

INSTANTIATE_TEST_SUITE_P(Table, LogisticBackends,
                         ::testing::Values(Shape{1, 1, 1, 1}, Shape{1, 7, 5, 3}, Shape{2, 33},
                                           Shape{1000}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return ShapeName(info.param);
                         });

// One {before, after} pair per input dimension, in the order of the shape.
struct PadCase {
    Shape input;
    std::vector<std::array<std::int32_t, 2>> paddings;
};

class PadBackends : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadBackends, XnnpackMatchesReference) {
    const PadCase& c = GetParam();
    PadParams p{c.paddings};
    // Each dimension grows by both of its pads: {1, 14, 14, 5} with {0, 2} on height and width
    // becomes {1, 16, 16, 5}.
    auto outShape = PadOutputShape(p, c.input);
    ASSERT_TRUE(outShape.IsOk()) << outShape.Message();
    auto xnn = Create(KernelFactory(Backend::Xnnpack).Pad(p, c.input, outShape.Value()));
    auto ref = Create(KernelFactory(Backend::Reference).Pad(p, c.input, outShape.Value()));
    ASSERT_TRUE(xnn && ref);
    const auto data = RandomData(c.input.NumElements(), 24);
    const std::int64_t n = outShape->NumElements();
    // Padding moves values without computing any, so no tolerance is needed.
    ExpectExactlyEqual(RunKernel(*xnn, {data.data()}, n), RunKernel(*ref, {data.data()}, n));
}

// The uneven pairs matter: swapping before and after would keep the output shape but shift the
// data. The fourth case pads all four dimensions, the third only the channels, from 96 to 192.
INSTANTIATE_TEST_SUITE_P(
    Table, PadBackends,
    ::testing::Values(PadCase{{1, 56, 56, 24}, {{0, 0}, {1, 1}, {1, 1}, {0, 0}}},
                      PadCase{{1, 14, 14, 5}, {{0, 0}, {0, 2}, {0, 2}, {0, 0}}},
                      PadCase{{1, 16, 16, 96}, {{0, 0}, {0, 0}, {0, 0}, {0, 96}}},
                      PadCase{{2, 3, 5, 3}, {{1, 0}, {2, 1}, {0, 3}, {1, 2}}},
                      PadCase{{3, 7}, {{1, 1}, {0, 2}}}),
    [](const ::testing::TestParamInfo<PadCase>& info) {
        std::string name = ShapeName(info.param.input) + "_pad";
        for (const auto& pair : info.param.paddings) {
            // The two numbers are joined without a separator, so {0, 96} reads as 096. The names
            // stay distinct because the input shapes differ.
            name += "_" + std::to_string(pair[0]) + std::to_string(pair[1]);
        }
        return name;
    });

struct DepthToSpaceCase {
    Shape input;
    int block;
};

class DepthToSpaceBackends : public ::testing::TestWithParam<DepthToSpaceCase> {};

TEST_P(DepthToSpaceBackends, XnnpackMatchesReference) {
    const DepthToSpaceCase& c = GetParam();
    DepthToSpaceParams p{c.block};
    // Height and width grow by the block and channels shrink by its square: {1, 2, 3, 27} with
    // block 3 becomes {1, 6, 9, 3}.
    auto outShape = DepthToSpaceOutputShape(p, c.input);
    ASSERT_TRUE(outShape.IsOk()) << outShape.Message();
    auto xnn = Create(KernelFactory(Backend::Xnnpack).DepthToSpace(p, c.input, outShape.Value()));
    auto ref = Create(KernelFactory(Backend::Reference).DepthToSpace(p, c.input, outShape.Value()));
    ASSERT_TRUE(xnn && ref);
    // Block 1 leaves the data as it is, and the XNNPACK factory is expected to return the
    // reference kernel for it. The last row of the table covers this.
    EXPECT_EQ(xnn->RunsOn(), c.block > 1 ? Backend::Xnnpack : Backend::Reference);
    const auto data = RandomData(c.input.NumElements(), 25);
    const std::int64_t n = outShape->NumElements();
    ExpectExactlyEqual(RunKernel(*xnn, {data.data()}, n), RunKernel(*ref, {data.data()}, n));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DepthToSpaceBackends,
    ::testing::Values(DepthToSpaceCase{{1, 28, 28, 96}, 2}, DepthToSpaceCase{{2, 3, 5, 12}, 2},
                      DepthToSpaceCase{{1, 2, 3, 27}, 3}, DepthToSpaceCase{{1, 3, 3, 4}, 1}),
    [](const ::testing::TestParamInfo<DepthToSpaceCase>& info) {
        return ShapeName(info.param.input) + "_block" + std::to_string(info.param.block);
    });

// Both factories give a reference kernel here, so comparing them cannot reveal a wrong order. The
// joined vector supplies an independent expected result.
TEST(ConcatenationBackends, BothBackendsRunThePlainKernel) {
    const std::vector<Shape> shapes{{1, 1568, 12}, {1, 392, 12}, {1, 294, 12}};
    ConcatenationParams p;
    p.axis = 1;
    // The sizes along axis 1 add up: 1568 + 392 + 294 = 2254.
    const Shape out{1, 2254, 12};
    auto xnn = Create(KernelFactory(Backend::Xnnpack).Concatenation(p, shapes, out));
    auto ref = Create(KernelFactory(Backend::Reference).Concatenation(p, shapes, out));
    ASSERT_TRUE(xnn && ref);
    EXPECT_EQ(xnn->RunsOn(), Backend::Reference);
    const auto a = RandomData(shapes[0].NumElements(), 26);
    const auto b = RandomData(shapes[1].NumElements(), 27);
    const auto c = RandomData(shapes[2].NumElements(), 28);
    const auto result = RunKernel(*xnn, {a.data(), b.data(), c.data()}, out.NumElements());
    ExpectExactlyEqual(result, RunKernel(*ref, {a.data(), b.data(), c.data()}, out.NumElements()));
    // Axis 1 of a batch of one: the inputs follow each other.
    std::vector<float> joined(a);
    // The order of a, b, c must match the order of the shapes and of the pointers given to the
    // kernel.
    joined.insert(joined.end(), b.begin(), b.end());
    joined.insert(joined.end(), c.begin(), c.end());
    ExpectExactlyEqual(result, joined);
}

// The input itself is the expected output, so no second kernel is needed. Both shapes hold 28 * 28
// * 2 = 1568 elements.
TEST(ReshapeBackends, BothBackendsCopy) {
    for (Backend backend : {Backend::Reference, Backend::Xnnpack}) {
        auto k = Create(KernelFactory(backend).Reshape({1, 28, 28, 2}, {1, 1568, 1}));
        ASSERT_TRUE(k);
        EXPECT_EQ(k->RunsOn(), Backend::Reference);
        const auto data = RandomData(1568, 29);
        ExpectExactlyEqual(RunKernel(*k, {data.data()}, 1568), data);
    }
}

}  // namespace
}  // namespace tflite::ops
