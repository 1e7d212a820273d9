// Bad parameters and shapes are refused at creation, on both backends, with the op's name.
#include <gtest/gtest.h>

#include "tests/tflite/ops/OpsTestSupport.h"

namespace tflite::ops {
namespace {

// Passes bad arguments to the kernel factory and checks that it returns an error instead of a
// kernel. The fixture is parameterised by backend, so both must refuse the same calls with
// matching messages. Within a test one parameter struct is changed step by step, so each call
// depends on the assignments before it, and a field is put back before the next rule is tried. The
// last test creates a valid kernel and checks the error from running it.
class CreationErrors : public ::testing::TestWithParam<Backend> {
  protected:
    // gtest builds a new fixture for each test, so no factory is shared between tests or backends.
    KernelFactory factory_{GetParam()};

    // An ASSERT here leaves only this helper, so the remaining calls of the test still run. The
    // fragment ties the test to the wording of the message: it shows that the intended rule
    // refused the call and not another one.
    static void ExpectRefused(const KernelResult& result, const std::string& op,
                              const std::string& fragment) {
        ASSERT_FALSE(result.IsOk());
        // rfind with position 0 can match only at the start, so the op name has to be a prefix.
        EXPECT_EQ(result.Message().rfind(op + ": ", 0), 0u) << result.Message();
        EXPECT_NE(result.Message().find(fragment), std::string::npos) << result.Message();
    }
};

// Exactly the 108 values of a 4x3x3x3 filter, so the value count is right in calls that aim at
// another rule.
const std::vector<float> kFilter(4 * 3 * 3 * 3, 0.5f);

TEST_P(CreationErrors, Conv2D) {
    Conv2DParams p;
    const ConstTensor filter{{4, 3, 3, 3}, kFilter};
    p.activation = Activation::Relu;
    ExpectRefused(factory_.Conv2D(p, {1, 5, 5, 3}, filter, {}, {1, 3, 3, 4}), "CONV_2D", "RELU");
    p.activation = Activation::Tanh;
    ExpectRefused(factory_.Conv2D(p, {1, 5, 5, 3}, filter, {}, {1, 3, 3, 4}), "CONV_2D", "TANH");
    // Cleared so that the next refusal comes from the channels: the input has 2, the filter
    // expects 3.
    p.activation = Activation::None;
    ExpectRefused(factory_.Conv2D(p, {1, 5, 5, 2}, filter, {}, {1, 3, 3, 4}), "CONV_2D",
                  "input channels");
    // A 3x3 kernel on 5x5 without padding gives 5 - 3 + 1 = 3, so a declared 5x5 output is wrong.
    ExpectRefused(factory_.Conv2D(p, {1, 5, 5, 3}, filter, {}, {1, 5, 5, 4}), "CONV_2D",
                  "does not match");
    // The shape asks for 108 values but the data holds 10.
    ExpectRefused(
        factory_.Conv2D(p, {1, 5, 5, 3}, {{4, 3, 3, 3}, {kFilter.data(), 10}}, {}, {1, 3, 3, 4}),
        "CONV_2D", "10 values");
    // Bias shape and data agree with each other, but the filter has 4 output channels.
    const std::vector<float> bias(3, 0.0f);
    ExpectRefused(factory_.Conv2D(p, {1, 5, 5, 3}, filter, {{3}, bias}, {1, 3, 3, 4}), "CONV_2D",
                  "bias");
    p.strideH = 0;
    ExpectRefused(factory_.Conv2D(p, {1, 5, 5, 3}, filter, {}, {1, 3, 3, 4}), "CONV_2D", "strides");
    // Restored so that the next call fails on size alone: a 3x3 kernel has no position inside a
    // 2x2 input.
    p.strideH = 1;
    ExpectRefused(factory_.Conv2D(p, {1, 2, 2, 3}, filter, {}, {1, 1, 1, 4}), "CONV_2D",
                  "does not fit");
    ExpectRefused(factory_.Conv2D(p, {5, 5, 3}, filter, {}, {1, 3, 3, 4}), "CONV_2D", "rank 4");
    ExpectRefused(factory_.Conv2D(p, {1, 1, 1, 1, 1, 1}, filter, {}, {1, 3, 3, 4}), "CONV_2D",
                  "invalid");
}

TEST_P(CreationErrors, DepthwiseConv2D) {
    DepthwiseConv2DParams p;
    const std::vector<float> filter(9 * 6, 1.0f);
    // 3 input channels * 3 = 9, but the filter and the output have 6.
    p.depthMultiplier = 3;
    ExpectRefused(
        factory_.DepthwiseConv2D(p, {1, 5, 5, 3}, {{1, 3, 3, 6}, filter}, {}, {1, 3, 3, 6}),
        "DEPTHWISE_CONV_2D", "output channels");
    // Zero also breaks the channel product, 3 * 0 against 6, yet the message must mention the
    // multiplier.
    p.depthMultiplier = 0;
    ExpectRefused(
        factory_.DepthwiseConv2D(p, {1, 5, 5, 3}, {{1, 3, 3, 6}, filter}, {}, {1, 3, 3, 6}),
        "DEPTHWISE_CONV_2D", "multiplier");
    // Now 3 * 2 = 6 fits, which leaves the activation as the only fault.
    p.depthMultiplier = 2;
    p.activation = Activation::ReluN1To1;
    ExpectRefused(
        factory_.DepthwiseConv2D(p, {1, 5, 5, 3}, {{1, 3, 3, 6}, filter}, {}, {1, 3, 3, 6}),
        "DEPTHWISE_CONV_2D", "RELU_N1_TO_1");
}

TEST_P(CreationErrors, OtherOps) {
    // Two dimensions broadcast when they are equal or one of them is 1; 3 against 2 is neither.
    ExpectRefused(factory_.Add({}, {1, 4, 4, 3}, {1, 4, 4, 2}, {1, 4, 4, 3}), "ADD",
                  "do not broadcast");
    ExpectRefused(factory_.Add({Activation::SignBit}, {3}, {3}, {3}), "ADD", "SIGN_BIT");
    ExpectRefused(factory_.Pad({{{0, 0}, {1, 1}}}, {1, 4, 4, 3}, {1, 6, 6, 3}), "PAD", "rank 4");
    // The pads -1 and 1 cancel out, so the declared output still adds up to 4 and only the sign is
    // at fault.
    ExpectRefused(factory_.Pad({{{0, 0}, {-1, 1}, {0, 0}, {0, 0}}}, {1, 4, 4, 3}, {1, 4, 4, 3}),
                  "PAD", "negative");
    Pool2DParams pool;
    pool.filterH = 0;
    ExpectRefused(factory_.MaxPool2D(pool, {1, 4, 4, 3}, {1, 4, 4, 3}), "MAX_POOL_2D", "window");
    ExpectRefused(factory_.ResizeBilinear({true, true}, {1, 2, 2, 1}, {1, 4, 4, 1}),
                  "RESIZE_BILINEAR", "cannot both");
    ExpectRefused(factory_.ResizeBilinear({}, {1, 2, 2, 1}, {1, 4, 4, 2}), "RESIZE_BILINEAR",
                  "output");
    // Block size 2 spreads 2 * 2 = 4 channels over each output square, and 6 does not divide by 4.
    ExpectRefused(factory_.DepthToSpace({2}, {1, 2, 2, 6}, {1, 4, 4, 1}), "DEPTH_TO_SPACE",
                  "multiple of 4");
    ExpectRefused(factory_.DepthToSpace({0}, {1, 2, 2, 4}, {1, 4, 4, 1}), "DEPTH_TO_SPACE",
                  "block size");
    ExpectRefused(factory_.Reshape({1, 2, 3}, {5}), "RESHAPE", "elements");
    // The sizes along axis 1 add up, 4 + 3 = 7. The fault is in the last dimension, 2 against 3,
    // which must agree.
    const std::vector<Shape> mismatched{{1, 4, 2}, {1, 3, 3}};
    ExpectRefused(factory_.Concatenation({1, Activation::None}, mismatched, {1, 7, 2}),
                  "CONCATENATION", "does not match");
    // These shapes do join; axis 3 lies outside a rank 3 shape, whose axes are 0 to 2.
    const std::vector<Shape> fine{{1, 4, 2}, {1, 3, 2}};
    ExpectRefused(factory_.Concatenation({3, Activation::None}, fine, {1, 7, 2}), "CONCATENATION",
                  "axis");
    // Both shapes hold two elements, so comparing counts would not be enough.
    ExpectRefused(factory_.Logistic({1, 2}, {2, 1}), "LOGISTIC", "does not match");
    ExpectRefused(factory_.Logistic({1, 0}, {1, 0}), "LOGISTIC", "empty");
}

TEST_P(CreationErrors, RunRefusesAWrongInputCount) {
    auto k = testing::Create(factory_.Add({}, {3}, {3}, {3}));
    ASSERT_TRUE(k);
    const std::vector<float> a(3, 1.0f);
    std::vector<float> out(3);
    // An array of one pointer, where ADD needs two. The kernel must report this through its
    // status, with the same op prefix as creation errors.
    const float* one[] = {a.data()};
    const Status status = k->Run(one, out.data());
    ASSERT_FALSE(status.IsOk());
    EXPECT_EQ(status.Message().rfind("ADD: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, CreationErrors,
                         ::testing::Values(Backend::Reference, Backend::Xnnpack),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(ToString(info.param));
                         });

}  // namespace
}  // namespace tflite::ops
