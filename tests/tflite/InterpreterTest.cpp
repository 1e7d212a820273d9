/*
 * Runs a small hand-built model through the interpreter and checks both its results and its
 * refusals. One graph builder feeds nearly all the tests: the run test compares its outputs with a
 * separate calculation on each backend, and the failure tests change a detail of the graph and
 * look for the matching message. The normal order of calls is to create, allocate, fill the input
 * and invoke; other tests leave out a step or pass a wrong shape or index. Many changes address
 * tensors, buffers and operators by position, so the order in which the graph is built matters to
 * them.
 */
#include "tflite/Interpreter.h"

#include "engine/core/Log.h"
#include "tests/tflite/TestModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tflite {
namespace {

using testing::TestModel;

// input [1,2,2,1] + constant → ADD (RELU6) → RESHAPE [1,4] → LOGISTIC; outputs: the reshape and
// the logistic.
TestModel SmallGraph() {
    TestModel m;
    // ADD, RESHAPE and LOGISTIC, in this order. Operators name them by position in this list, not
    // by these codes.
    m.opcodes = {{0}, {22}, {14}};
    // These become buffers 1 and 2, and the refusal cases edit them under those numbers. A tensor
    // with buffer 0 has no constant data.
    const std::uint32_t bias = m.AddBufferOf(std::vector<float>{1, -8, 0.5f, 10});
    const std::uint32_t shape = m.AddBufferOf(std::vector<std::int32_t>{1, 4});
    // Tensors are numbered in the order they are added, from 0 for the input to 5 for the
    // probability; the operators, the outputs and the expected messages use these numbers.
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "input"});
    m.AddTensor({{1, 2, 2, 1}, 0, bias, "bias"});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "sum"});
    m.AddTensor({{2}, 2, shape, "shape"});
    m.AddTensor({{1, 4}, 0, 0, "flat"});
    m.AddTensor({{1, 4}, 0, 0, "probability"});
    m.inputs = {0};
    // Tensor 4 is both a graph output and the input of LOGISTIC, so its values must still be
    // intact after the last operator has run.
    m.outputs = {4, 5};
    m.operators = {
        {0, {0, 1}, {2}, 11, testing::AddOptionsTable(3)}, {1, {2, 3}, {4}}, {2, {4}, {5}}};
    return m;
}

// Computes the expected values without the interpreter. For the input 0.5, 2, -1, 3 the sums are
// 1.5, -6, -0.5, 13, which RELU6 clamps to 1.5, 0, 0, 6; with the logistic flag a clamped 0
// becomes 0.5.
std::vector<float> Expected(const std::vector<float>& input, bool logistic) {
    // Must hold the same numbers as the bias buffer in SmallGraph.
    const float bias[] = {1, -8, 0.5f, 10};
    std::vector<float> out;
    for (std::size_t i = 0; i < 4; ++i) {
        const float sum = std::min(std::max(input[i] + bias[i], 0.0f), 6.0f);
        out.push_back(logistic ? 1.0f / (1.0f + std::exp(-sum)) : sum);
    }
    return out;
}

class InterpreterBackendTest : public ::testing::TestWithParam<Backend> {};

TEST_P(InterpreterBackendTest, RunsASmallGraph) {
    InterpreterOptions options;
    options.backend = GetParam();
    options.numThreads = 2;
    auto interpreter = Interpreter::Create(SmallGraph().Build(), options);
    ASSERT_TRUE(interpreter.IsOk()) << interpreter.Message();
    Interpreter& it = **interpreter;
    // All three operators must stay in the plan on both backends.
    EXPECT_EQ(it.PlannedOperatorCount(), 3u);
    ASSERT_EQ(it.InputCount(), 1u);
    ASSERT_EQ(it.OutputCount(), 2u);
    const std::vector<std::int32_t> inputShape(it.InputTensorShape(0).begin(),
                                               it.InputTensorShape(0).end());
    EXPECT_EQ(inputShape, (std::vector<std::int32_t>{1, 2, 2, 1}));
    EXPECT_EQ(
        std::vector<std::int32_t>(it.OutputTensorShape(1).begin(), it.OutputTensorShape(1).end()),
        (std::vector<std::int32_t>{1, 4}));
    // There is no input memory before AllocateTensors, so the pointer is null and must be fetched
    // again afterwards.
    EXPECT_EQ(it.InputData(0), nullptr);
    // Asking for the shape the model already declares is accepted.
    ASSERT_TRUE(it.ResizeInputTensor(0, inputShape).IsOk());
    ASSERT_TRUE(it.AllocateTensors().IsOk());

    // Both inputs go through the same allocation, so values left over from the first run would
    // show up in the second. Together they reach both ends of the clamp as well as values inside
    // it.
    for (const std::vector<float>& input :
         {std::vector<float>{0.5f, 2, -1, 3}, std::vector<float>{-3, 9, 5.5f, -20}}) {
        std::copy(input.begin(), input.end(), it.InputData(0));
        const Status status = it.Invoke();
        ASSERT_TRUE(status.IsOk()) << status.Message();
        const std::vector<float> flat(it.OutputData(0), it.OutputData(0) + 4);
        const std::vector<float> probability(it.OutputData(1), it.OutputData(1) + 4);
        // Exact comparison works because the inputs and the bias are multiples of one half, whose
        // sums floats hold without rounding. The logistic values are rounded, so they get a
        // tolerance.
        EXPECT_EQ(flat, Expected(input, false));
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(probability[i], Expected(input, true)[i], 1e-6f);
        // The input survives the invoke.
        EXPECT_EQ(std::vector<float>(it.InputData(0), it.InputData(0) + 4), input);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, InterpreterBackendTest,
                         ::testing::Values(Backend::Reference, Backend::Xnnpack),
                         [](const auto& info) { return std::string(ops::ToString(info.param)); });

TEST(Interpreter, RefusesWhatItCannotRun) {
    // The change is a plain function pointer, so the lambdas cannot capture anything and work only
    // on the model they are given.
    struct Case {
        const char* name;
        void (*breakIt)(TestModel&);
        const char* expected;
    };
    // Each expected text is a part of the message and mostly names the operator or tensor by its
    // number. Reordering SmallGraph means updating both the changes and these texts.
    const Case cases[] = {
        {"unknown operator", [](TestModel& m) { m.opcodes[2] = {18}; },
         "operator 2 (MUL): operator MUL is not supported by Sprout's runtime"},
        {"custom operator",
         [](TestModel& m) {
             m.opcodes[2] = {32, -1, "Landmarks2Tensor"};
         },
         "operator 2 (CUSTOM \"Landmarks2Tensor\"): operator CUSTOM \"Landmarks2Tensor\" is not "
         "supported"},
        {"unsupported fused activation",
         [](TestModel& m) { m.operators[0].options = testing::AddOptionsTable(1); },
         "operator 0 (ADD): fused activation RELU is not supported (NONE or RELU6)"},
        {"tanh activation",
         [](TestModel& m) { m.operators[0].options = testing::AddOptionsTable(4); },
         "operator 0 (ADD): fused activation TANH is not supported"},
        {"options of another operator",
         [](TestModel& m) {
             // The options type and the table are replaced together, so the operator carries
             // well-formed options that belong to a convolution.
             m.operators[0].optionsType = 1;
             m.operators[0].options = testing::Conv2DOptionsTable(0, 1);
         },
         "operator 0 (ADD): builtin_options type 1 does not belong to ADD"},
        {"int8 activation", [](TestModel& m) { m.tensors[0].type = 9; },
         "input 0 (tensor 0 \"input\") is INT8; only FLOAT32 is supported"},
        {"float16 constant input",
         [](TestModel& m) {
             // Four half-precision values take 8 bytes instead of 16. Shrinking the buffer keeps
             // its size consistent with the new type, so the type is what gets refused.
             m.tensors[1].type = 1;
             m.buffers[1].resize(8);
         },
         "operator 0 (ADD): input 1 (tensor 1 \"bias\") is FLOAT16; only FLOAT32 is supported"},
        {"read before written", [](TestModel& m) { std::swap(m.operators[0], m.operators[1]); },
         "operator 0 (RESHAPE): input 0 (tensor 2 \"sum\") is read before it is written"},
        {"written twice", [](TestModel& m) { m.operators[2].outputs = {4}; },
         "operator 2 (LOGISTIC): output tensor 4 \"flat\" is already a constant, an input or "
         "another operator's output"},
        {"shape tensor not constant", [](TestModel& m) { m.tensors[3].buffer = 0; },
         "input 1 (tensor 3 \"shape\") is read before it is written"},
        {"reshape to another element count",
         [](TestModel& m) {
             // The requested shape and both tensors after it change to five elements, so they
             // agree with one another and only the four elements of the sum conflict. The bytes
             // are the little-endian 32-bit integers 1 and 5.
             m.tensors[4].shape = {1, 5};
             m.tensors[5].shape = {1, 5};
             m.buffers[2] = {1, 0, 0, 0, 5, 0, 0, 0};
         },
         "operator 1 (RESHAPE): RESHAPE"},
        {"requested shape disagrees", [](TestModel& m) { m.buffers[2] = {2, 0, 0, 0, 2, 0, 0, 0}; },
         "operator 1 (RESHAPE): the requested shape disagrees with the output's"},
        {"integer output",
         [](TestModel& m) {
             // The message speaks of output 1, the position in this list, which holds tensor 3.
             m.outputs = {4, 3, 1};
         },
         "output 1 (tensor 3 \"shape\") is INT32"},
        {"missing input",
         [](TestModel& m) {
             // An index of -1 marks an input that was left out.
             m.operators[0].inputs = {0, -1};
         },
         "operator 0 (ADD): input 1 is missing"},
        {"sparse input outside DENSIFY",
         [](TestModel& m) {
             // The sizes 1, 2, 2, 1 repeat the bias's own shape, so the sparsity data fits the
             // tensor and the refusal concerns its being sparse at all.
             m.tensors[1].sparsity = testing::SparsityTable(
                 {0, 1, 2, 3}, {},
                 {{0, 1, {}, {}}, {0, 2, {}, {}}, {0, 2, {}, {}}, {0, 1, {}, {}}});
         },
         "operator 0 (ADD): input 1 (tensor 1 \"bias\") is sparse; only DENSIFY reads it"},
        {"run-time dequantize", [](TestModel& m) { m.opcodes[2] = {6}; },
         "operator 2 (DEQUANTIZE): only constant inputs are folded; DEQUANTIZE of a run-time "
         "tensor is not supported"},
    };
    for (const Case& c : cases) {
        // A fresh graph for every case keeps one change from leaking into the next.
        TestModel m = SmallGraph();
        c.breakIt(m);
        auto interpreter = Interpreter::Create(m.Build());
        // The message is read only once creation is known to have failed.
        ASSERT_FALSE(interpreter.IsOk()) << c.name;
        EXPECT_NE(interpreter.Message().find(c.expected), std::string::npos)
            << c.name << ": " << interpreter.Message();
    }
}

TEST(Interpreter, Float16GraphInputIsRefused) {
    TestModel m = SmallGraph();
    m.opcodes.push_back({6});
    m.tensors[0].type = 1;  // a float16 input, dequantized at run time
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "input_f32"});
    // Inserting at the front moves ADD to position 1, where its first input is redirected to the
    // new tensor 6. The graph is then properly connected, and the float16 input is the thing
    // refused.
    m.operators.insert(m.operators.begin(), {3, {0}, {6}});
    m.operators[1].inputs = {6, 1};
    auto interpreter = Interpreter::Create(m.Build());
    ASSERT_FALSE(interpreter.IsOk());
    EXPECT_NE(interpreter.Message().find("input 0 (tensor 0 \"input\") is FLOAT16"),
              std::string::npos)
        << interpreter.Message();
}

TEST(Interpreter, OnlyTheDeclaredInputShapeIsAccepted) {
    auto interpreter = Interpreter::Create(SmallGraph().Build());
    ASSERT_TRUE(interpreter.IsOk()) << interpreter.Message();
    const std::vector<std::int32_t> other = {1, 4, 4, 1};
    const Status status = (*interpreter)->ResizeInputTensor(0, other);
    ASSERT_FALSE(status.IsOk());
    EXPECT_NE(status.Message().find("resizing [1,2,2,1] to [1,4,4,1] is not supported"),
              std::string::npos)
        << status.Message();
    // The model has a single input, so index 3 is out of range. Bad indexes give an error, an
    // empty shape or a null pointer, according to what the call returns.
    EXPECT_FALSE((*interpreter)->ResizeInputTensor(3, other).IsOk());
    EXPECT_TRUE((*interpreter)->InputTensorShape(3).empty());
    EXPECT_EQ((*interpreter)->OutputData(7), nullptr);
}

TEST(Interpreter, InvokeBeforeAllocateIsAnError) {
    auto interpreter = Interpreter::Create(SmallGraph().Build());
    ASSERT_TRUE(interpreter.IsOk());
    // Creation alone is not enough to run; the error must name the call that is needed first.
    const Status status = (*interpreter)->Invoke();
    ASSERT_FALSE(status.IsOk());
    EXPECT_NE(status.Message().find("AllocateTensors"), std::string::npos);
}

TEST(Interpreter, GpuDelegateIsIgnoredWithOneLogLine) {
    // The capture has to exist before Create, which is where the line is logged. The second count,
    // after allocation and a run, shows that it is not repeated.
    engine::log::ScopedLogCapture capture;
    InterpreterOptions options;
    options.useGpuDelegate = true;
    auto interpreter = Interpreter::Create(SmallGraph().Build(), options);
    ASSERT_TRUE(interpreter.IsOk()) << interpreter.Message();
    EXPECT_EQ(capture.Count("GPU delegate"), 1u);
    ASSERT_TRUE((*interpreter)->AllocateTensors().IsOk());
    ASSERT_TRUE((*interpreter)->Invoke().IsOk());
    EXPECT_EQ(capture.Count("GPU delegate"), 1u);
}

TEST(Interpreter, MalformedFilesAreRefusedWithTheReadersMessage) {
    auto bytes = SmallGraph().Build();
    // Each size is smaller than the full file, so every attempt is a truncated model, starting
    // with an empty one. Steps of seven make the cuts fall at varying alignments without trying
    // every length.
    for (std::size_t size = 0; size < bytes.size(); size += 7) {
        auto interpreter =
            Interpreter::Create(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + size));
        EXPECT_FALSE(interpreter.IsOk()) << size;
    }
    TestModel m = SmallGraph();
    m.identifier = "XXXX";
    auto interpreter = Interpreter::Create(m.Build());
    ASSERT_FALSE(interpreter.IsOk());
    // The whole message is compared here, not just a part of it.
    EXPECT_EQ(interpreter.Message(), "model: file identifier is \"XXXX\", expected \"TFL3\"");
}

TEST(Interpreter, MissingFileIsAnError) {
    auto interpreter = Interpreter::CreateFromFile("/nonexistent/model.tflite");
    ASSERT_FALSE(interpreter.IsOk());
    // The path must appear in the message, so the caller can tell which file failed.
    EXPECT_NE(interpreter.Message().find("/nonexistent/model.tflite"), std::string::npos);
}

}  // namespace
}  // namespace tflite
