// The Xnnpack backend's lowering to XNNPACK subgraphs: a CONCATENATION splits the graph into two
// partitions with the tensors between them in the arena; a zero PAD is fused into the
// convolution that reads it; the per-operator path gives the same results; and a partition
// XNNPACK refuses is reported with the node, which the interpreter answers by falling back.
#include "tflite/XnnPartition.h"

#include "tests/tflite/TestModel.h"
#include "tflite/Interpreter.h"
#include "tflite/model/ModelReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tflite {
namespace {

using testing::TestModel;

// Builds small models in memory whose results can be worked out by hand or by the reference
// backend, and checks both the numbers and how the operators were grouped. The first tests go
// through the interpreter from creation to output; the last two read and fold a model themselves
// and call XnnPartition::Create directly, to see the fused PAD count and the error text that the
// interpreter would not return.
constexpr float kConst1[] = {1, -8, 0.5f, 10};
constexpr float kConst2[] = {0.25f, 1, -1, 2, 3, -0.5f, 0, 4};

// input [1,2,2,1]: a = input + c1; b = logistic(input); c = concat(a, b) on channels;
// out = relu6(c + c2). Outputs: out, and a (which the concatenation also reads).
TestModel SplitByConcatenation() {
    TestModel m;
    // Builtin codes for ADD, CONCATENATION and LOGISTIC. Operators refer to them by position, so
    // LOGISTIC is opcode 2 below.
    m.opcodes = {{0}, {2}, {14}};
    const std::uint32_t c1 = m.AddBufferOf(std::vector<float>(kConst1, kConst1 + 4));
    const std::uint32_t c2 = m.AddBufferOf(std::vector<float>(kConst2, kConst2 + 8));
    // The order of these calls fixes the tensor indices, 0 for input up to 6 for out, that the
    // lists below use; a tensor inserted in between shifts them all.
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "input"});
    m.AddTensor({{1, 2, 2, 1}, 0, c1, "c1"});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "a"});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "b"});
    m.AddTensor({{1, 2, 2, 2}, 0, 0, "c"});
    m.AddTensor({{1, 2, 2, 2}, 0, c2, "c2"});
    m.AddTensor({{1, 2, 2, 2}, 0, 0, "out"});
    m.inputs = {0};
    // This order decides what the test reads: OutputData(0) is out and OutputData(1) is a.
    m.outputs = {6, 2};
    m.operators = {
        {0, {0, 1}, {2}, 11, testing::AddOptionsTable(0)},
        {2, {0}, {3}},
        {1, {2, 3}, {4}, 10, testing::ConcatenationOptionsTable(3)},
        {0, {4, 5}, {6}, 11, testing::AddOptionsTable(3)},
    };
    return m;
}

// Concatenating on channels interleaves the two branches, so pixel i takes kConst2[2i] for a and
// kConst2[2i + 1] for b. With an input of 0.5 at pixel 0, a is 1.5 and gives 1.75; with 2 at pixel
// 1, a is -6 and -7 clamps to 0; with 3 at pixel 3, a is 13 and clamps to 6.
std::vector<float> ExpectedOut(const std::vector<float>& input) {
    std::vector<float> out;
    for (std::size_t i = 0; i < 4; ++i) {
        const float a = input[i] + kConst1[i];
        const float b = 1.0f / (1.0f + std::exp(-input[i]));
        out.push_back(std::clamp(a + kConst2[2 * i], 0.0f, 6.0f));
        out.push_back(std::clamp(b + kConst2[2 * i + 1], 0.0f, 6.0f));
    }
    return out;
}

// How to run the graph and the counts to expect. With subgraphs, three of the four operators are
// lowered, the two ADDs and the LOGISTIC, in one partition on each side of the CONCATENATION;
// without them both counts are 0.
struct Mode {
    const char* name;
    bool subgraphs;
    std::size_t partitions;
    std::size_t lowered;
};

class SplitGraphTest : public ::testing::TestWithParam<Mode> {};

TEST_P(SplitGraphTest, ConcatenationRunsBetweenTwoPartitions) {
    const Mode& mode = GetParam();
    InterpreterOptions options;
    options.numThreads = 2;
    options.xnnpackSubgraphs = mode.subgraphs;
    auto created = Interpreter::Create(SplitByConcatenation().Build(), options);
    ASSERT_TRUE(created.IsOk()) << created.Message();
    // A reference into created, which therefore has to stay alive for the whole test.
    Interpreter& it = **created;
    EXPECT_EQ(it.PlannedOperatorCount(), 4u);
    EXPECT_EQ(it.XnnPartitionCount(), mode.partitions);
    EXPECT_EQ(it.XnnLoweredOperatorCount(), mode.lowered);
    ASSERT_TRUE(it.AllocateTensors().IsOk());
    // Both inputs run on the same interpreter, so the second run also shows that nothing from the
    // first one leaks into it.
    for (const std::vector<float>& input :
         {std::vector<float>{0.5f, 2, -1, 3}, std::vector<float>{-3, 9, 5.5f, -20}}) {
        std::copy(input.begin(), input.end(), it.InputData(0));
        const Status status = it.Invoke();
        ASSERT_TRUE(status.IsOk()) << status.Message();
        const std::vector<float> expected = ExpectedOut(input);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(it.OutputData(0)[i], expected[i], 1e-5f) << i;
        // Compared exactly, since these sums have no rounding in float. The tensor a is read by
        // the CONCATENATION and is also a graph output, so it must still hold its values after the
        // second partition has run.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(it.OutputData(1)[i], input[i] + kConst1[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SplitGraphTest,
                         ::testing::Values(Mode{"subgraphs", true, 2, 3},
                                           Mode{"per_operator", false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// input [1,4,5,2] → PAD (H 1 before, W 2 before and 1 after) → CONV_2D 3x3 VALID → [1,4,6,3];
// the convolution's input is read by nothing else, so the PAD becomes its padding.
TestModel PadThenConvolution(std::int8_t activation) {
    // Height goes from 4 to 4 + 1 = 5 and then 5 - 3 + 1 = 3; width from 5 to 5 + 3 = 8 and then 8
    // - 3 + 1 = 6. The tensor shapes below must follow if the padding or the filter changes.
    TestModel m;
    m.opcodes = {{34}, {3}};
    std::vector<float> filter(3 * 3 * 3 * 2), bias = {0.5f, -1, 2};
    // Values run from -1 to 1 and repeat every 11 elements. Being off by one channel, column, row
    // or output moves 1, 2, 6 or 18 elements, none a multiple of 11, so it picks a different
    // weight.
    for (std::size_t i = 0; i < filter.size(); ++i)
        filter[i] = static_cast<float>((i * 7) % 11) / 5.0f - 1.0f;
    // Pairs of before and after for batch, height, width and channels. Batch and channels stay at
    // 0, as a convolution's padding covers only height and width.
    const std::uint32_t paddings = m.AddBufferOf(std::vector<std::int32_t>{0, 0, 1, 0, 2, 1, 0, 0});
    const std::uint32_t weights = m.AddBufferOf(filter);
    const std::uint32_t biases = m.AddBufferOf(bias);
    m.AddTensor({{1, 4, 5, 2}, 0, 0, "input"});
    // Type 2 is INT32, which matches the buffer filled from int32 values above.
    m.AddTensor({{4, 2}, 2, paddings, "paddings"});
    m.AddTensor({{1, 5, 8, 2}, 0, 0, "padded"});
    m.AddTensor({{3, 3, 3, 2}, 0, weights, "filter"});
    m.AddTensor({{3}, 0, biases, "bias"});
    m.AddTensor({{1, 3, 6, 3}, 0, 0, "out"});
    m.inputs = {0};
    m.outputs = {5};
    // Padding 1 is VALID, so the border comes from the PAD alone.
    m.operators = {{0, {0, 1}, {2}},
                   {1, {2, 3, 4}, {5}, 1, testing::Conv2DOptionsTable(1, 1, activation)}};
    return m;
}

TEST(XnnPartition, FusedPadMatchesTheReference) {
    // Runs without an activation and with RELU6, to check that the clamp still applies once the
    // PAD is fused.
    for (std::int8_t activation : {0, 3}) {
        const auto bytes = PadThenConvolution(activation).Build();
        InterpreterOptions reference;
        reference.backend = Backend::Reference;
        auto xnn = Interpreter::Create(bytes);
        auto ref = Interpreter::Create(bytes, reference);
        ASSERT_TRUE(xnn.IsOk()) << xnn.Message();
        ASSERT_TRUE(ref.IsOk()) << ref.Message();
        EXPECT_EQ((*xnn)->XnnPartitionCount(), 1u);
        ASSERT_TRUE((*xnn)->AllocateTensors().IsOk());
        ASSERT_TRUE((*ref)->AllocateTensors().IsOk());
        for (std::size_t i = 0; i < (*xnn)->InputElementCount(0); ++i) {
            // The values go from -3.5 to 4.5 in whole steps and never hit 0, so a padded zero
            // cannot be mistaken for an input element.
            const float v = static_cast<float>((i * 5) % 9) - 3.5f;
            (*xnn)->InputData(0)[i] = v;
            (*ref)->InputData(0)[i] = v;
        }
        ASSERT_TRUE((*xnn)->Invoke().IsOk());
        ASSERT_TRUE((*ref)->Invoke().IsOk());
        for (std::size_t i = 0; i < (*ref)->OutputElementCount(0); ++i)
            EXPECT_NEAR((*xnn)->OutputData(0)[i], (*ref)->OutputData(0)[i], 1e-4f)
                << "activation " << int(activation) << " element " << i;
    }
}

// The comparison above would also pass with a separate PAD inside the partition, so the fusion
// itself is checked here.
TEST(XnnPartition, CountsTheFusedPad) {
    const auto bytes = PadThenConvolution(0).Build();
    auto model = ModelReader::Read(bytes);
    ASSERT_TRUE(model.IsOk()) << model.Message();
    auto constants = ConstantFolder::Fold(*model, 0);
    ASSERT_TRUE(constants.IsOk());
    const XnnPartition::Source source{*model, model->subgraphs[0], *constants};
    // Operators are given by position in the subgraph, inputs and outputs by tensor index. The
    // padded tensor, 2, is in neither list: it stays inside the partition, which leaves the PAD
    // free to be absorbed.
    const std::size_t operators[] = {0, 1};
    const std::int32_t inputs[] = {0};
    const std::int32_t outputs[] = {5};
    auto partition = XnnPartition::Create(source, operators, inputs, outputs, nullptr);
    ASSERT_TRUE(partition.IsOk()) << partition.Message();
    EXPECT_EQ((*partition)->FusedPadCount(), 1u);
}

// XNNPACK has no 1x1 max pooling: defining the partition fails and names the node, the error
// the interpreter logs before running those operators on their own kernels.
TEST(XnnPartition, RefusalNamesTheNode) {
    TestModel m;
    // Builtin code 17 is MAX_POOL_2D.
    m.opcodes = {{17}};
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "input"});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "out"});
    m.inputs = {0};
    m.outputs = {1};
    // VALID, stride 1, filter 1x1.
    m.operators = {
        {0,
         {0},
         {1},
         5,
         testing::Table({testing::Scalar<std::int8_t>(0, 1), testing::Scalar<std::int32_t>(1, 1),
                         testing::Scalar<std::int32_t>(2, 1), testing::Scalar<std::int32_t>(3, 1),
                         testing::Scalar<std::int32_t>(4, 1)})}};
    const auto bytes = m.Build();
    auto model = ModelReader::Read(bytes);
    // Reading and folding have to succeed first, so that the failure checked below can only come
    // from Create.
    ASSERT_TRUE(model.IsOk()) << model.Message();
    auto constants = ConstantFolder::Fold(*model, 0);
    ASSERT_TRUE(constants.IsOk());
    const XnnPartition::Source source{*model, model->subgraphs[0], *constants};
    const std::size_t operators[] = {0};
    const std::int32_t inputs[] = {0};
    const std::int32_t outputs[] = {1};
    auto partition = XnnPartition::Create(source, operators, inputs, outputs, nullptr);
    ASSERT_FALSE(partition.IsOk());
    // The message must carry the operator's position and kind as well as the XNNPACK call that
    // refused it; rewording it in the partition code breaks these two checks.
    EXPECT_NE(partition.Message().find("operator 0 (MAX_POOL_2D)"), std::string::npos)
        << partition.Message();
    EXPECT_NE(partition.Message().find("xnn_define_max_pooling_2d"), std::string::npos)
        << partition.Message();
}

}  // namespace
}  // namespace tflite
