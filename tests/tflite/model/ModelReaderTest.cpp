/*
 * Checks that model files are parsed into tensors, operators, buffers and options, and that
 * damaged files are refused with a message and without crashing. Hand-made tests start from
 * SmallAdd, alter one part of the TestModel or of its serialized bytes, and pass the result to
 * ModelReader::Read. Structural faults are made in the TestModel, while broken offsets and vtables
 * are patched into the finished bytes. Truncation and random damage then cover faults nobody
 * listed. The pose models serve as a check on real data, with expected counts and shapes kept in a
 * table.
 */
#include "tflite/model/ModelReader.h"

#include "tests/tflite/ModelFiles.h"
#include "tests/tflite/TestModel.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace tflite {
namespace {

using testing::TestModel;

// input [1,2,2,1] + constant [1,2,2,1] → ADD → [1,2,2,1]
TestModel SmallAdd() {
    // The error texts expected further down quote this model's numbers: three tensors, two
    // buffers, one operator code and one operator. Changing it means updating those texts.
    TestModel m;
    m.opcodes = {{0}};
    // Four floats, 16 bytes, stored as buffer 1. Buffer 0 is used by the tensors that hold no
    // stored data.
    const std::uint32_t weights = m.AddBufferOf(std::vector<float>{1, 2, 3, 4});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "input"});
    m.AddTensor({{1, 2, 2, 1}, 0, weights, "bias"});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "sum"});
    m.inputs = {0};
    m.outputs = {2};
    // Operator code 0, inputs 0 and 1, output 2. The 11 is the options type that goes with the ADD
    // table, and activation 3 is read back as Relu6.
    m.operators = {{0, {0, 1}, {2}, 11, testing::AddOptionsTable(3)}};
    return m;
}

TEST(ModelReader, ReadsAHandMadeModel) {
    const auto bytes = SmallAdd().Build();
    auto model = ModelReader::Read(bytes);
    ASSERT_TRUE(model.IsOk()) << model.Message();
    EXPECT_EQ(model->version, 3u);
    EXPECT_EQ(model->description, "test model");
    ASSERT_EQ(model->subgraphs.size(), 1u);
    const SubGraph& g = model->subgraphs[0];
    ASSERT_EQ(g.tensors.size(), 3u);
    EXPECT_EQ(g.tensors[1].name, "bias");
    EXPECT_EQ(g.tensors[1].shape, (std::vector<std::int32_t>{1, 2, 2, 1}));
    EXPECT_EQ(model->buffers[g.tensors[1].buffer].data.size(), 16u);
    ASSERT_EQ(g.operators.size(), 1u);
    EXPECT_EQ(g.operators[0].inputs, (std::vector<std::int32_t>{0, 1}));
    // Options are a variant, so the alternative must be checked before std::get, which would throw
    // on any other.
    ASSERT_TRUE(std::holds_alternative<AddOptions>(g.operators[0].options));
    EXPECT_EQ(std::get<AddOptions>(g.operators[0].options).activation, Activation::Relu6);
}

TEST(ModelReader, BuiltinCodeIsTheLargerOfTheTwoFields) {
    struct Case {
        std::int32_t extended;
        std::int8_t deprecated;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 3, 3},        // old file: only the int8 field
        {3, 3, 3},        // both agree
        {124, 124, 124},  // DENSIFY
        {150, 127, 150},  // above the int8 range: the placeholder 127 in the old field
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        TestModel m = SmallAdd();
        // The operator keeps its ADD options whatever the code becomes, so this also requires the
        // reader to choose the options by their own type and not by the operator code. For 150 and
        // 127 the larger is 150; for 0 and 3 it is 3.
        m.opcodes = {{c.extended, c.deprecated}};
        const auto bytes = m.Build();
        auto model = ModelReader::Read(bytes);
        ASSERT_TRUE(model.IsOk()) << model.Message();
        EXPECT_EQ(model->operatorCodes[0].builtinCode, c.expected)
            << c.extended << "/" << int{c.deprecated};
    }
}

TEST(ModelReader, ReadsSparsityWithEachIndexType) {
    for (std::uint8_t indexType : {1, 2, 3}) {
        TestModel m = SmallAdd();
        // Two floats are 8 bytes, whereas a dense [2,3] float tensor needs 24. The reader must not
        // apply the dense size rule to a sparse tensor.
        const std::uint32_t values = m.AddBufferOf(std::vector<float>{5, 6});
        m.AddTensor({{2, 3},
                     0,
                     values,
                     "sparse",
                     testing::SparsityTable({0, 1}, {}, {{0, 2, {}, {}}, {1, 0, {0, 1, 2}, {2, 0}}},
                                            indexType)});
        const auto bytes = m.Build();
        auto model = ModelReader::Read(bytes);
        ASSERT_TRUE(model.IsOk()) << model.Message();
        // The sparse tensor was added last and no operator refers to it, so back() finds it
        // without a fixed number.
        const auto& sparsity = model->subgraphs[0].tensors.back().sparsity;
        ASSERT_TRUE(sparsity.has_value());
        EXPECT_EQ(sparsity->traversalOrder, (std::vector<std::int32_t>{0, 1}));
        ASSERT_EQ(sparsity->dimMetadata.size(), 2u);
        EXPECT_EQ(sparsity->dimMetadata[0].format, DimensionType::Dense);
        EXPECT_EQ(sparsity->dimMetadata[0].denseSize, 2);
        const auto& csr = sparsity->dimMetadata[1];
        EXPECT_EQ(csr.format, DimensionType::SparseCsr);
        // The stored width is remembered, but segments and indices come out as 32-bit integers for
        // all three types.
        EXPECT_EQ(static_cast<int>(csr.segmentsType), indexType);
        EXPECT_EQ(csr.arraySegments, (std::vector<std::int32_t>{0, 1, 2}));
        // Segments {0, 1, 2} give each row one index: column 2 for row 0 and column 0 for row 1.
        EXPECT_EQ(csr.arrayIndices, (std::vector<std::int32_t>{2, 0}));
    }
}

// A flatbuffer bool is a byte: any byte but 0 is true, and reading it must not copy the byte into
// a bool (a value other than 0 or 1 there is undefined behaviour, which UBSan reports).
TEST(ModelReader, BoolFieldsReadAnyNonZeroByteAsTrue) {
    for (const std::uint8_t byte : {0x00, 0x01, 0x02, 0x80, 0xff}) {
        TestModel m = SmallAdd();
        // The raw byte goes into the file unchanged, which is how values such as 0x80 reach the
        // reader.
        m.tensors[0].isVariable = byte;
        // Becomes operator code 1, the number used by the operator added next. Its input and
        // output are both tensor 2, which the reader accepts because it checks that numbers are in
        // range, and options type 15 selects the resize table.
        m.opcodes.push_back({23});  // RESIZE_BILINEAR
        m.operators.push_back({1, {2}, {2}, 15, testing::ResizeBilinearOptionsTable(byte, byte)});
        const auto bytes = m.Build();
        auto model = ModelReader::Read(bytes);
        ASSERT_TRUE(model.IsOk()) << model.Message();
        const SubGraph& g = model->subgraphs[0];
        const bool expected = byte != 0;
        EXPECT_EQ(g.tensors[0].isVariable, expected) << int{byte};
        // get_if returns null when the options were read as another type, so the check below stops
        // the test before the pointer is used.
        const auto* resize = std::get_if<ResizeBilinearOptions>(&g.operators[1].options);
        ASSERT_NE(resize, nullptr);
        EXPECT_EQ(resize->alignCorners, expected) << int{byte};
        EXPECT_EQ(resize->halfPixelCenters, expected) << int{byte};
    }
}

// Each case breaks one thing; the error must name it.
struct Malformed {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture. All they need comes in
    // through the model.
    void (*breakIt)(TestModel&);
    const char* expected;
};

// The expected texts are fragments searched for in the message, so they may leave out what comes
// before and after. They do fix the numbers and the names of the tensor or operator at fault.
const Malformed kMalformed[] = {
    {"wrong identifier", [](TestModel& m) { m.identifier = "TFL2"; },
     "file identifier is \"TFL2\", expected \"TFL3\""},
    {"schema version", [](TestModel& m) { m.version = 2; }, "schema version 2 is not supported"},
    {"negative dimension",
     [](TestModel& m) {
         // Four dimensions as before, so the sign of the second one is the fault.
         m.tensors[2].shape = {1, -2, 2, 1};
     },
     "tensor 2 \"sum\": shape [1,-2,2,1]: dimension 1 is negative"},
    {"buffer size mismatch",
     [](TestModel& m) {
         // 1 · 2 · 2 · 2 floats of 4 bytes need 32 bytes, but the buffer still has the 16 written
         // by SmallAdd.
         m.tensors[1].shape = {1, 2, 2, 2};
     },
     "tensor 1 \"bias\": buffer 1 holds 16 bytes, but shape [1,2,2,2] of FLOAT32 needs 32"},
    {"buffer index out of range", [](TestModel& m) { m.tensors[1].buffer = 9; },
     "tensor 1 \"bias\": buffer 9 is out of range (2 buffers)"},
    {"unknown tensor type", [](TestModel& m) { m.tensors[0].type = 42; },
     "tensor 0: \"input\": type 42 is not a known tensor type"},
    {"operator input out of range",
     [](TestModel& m) {
         // Valid tensor numbers are 0 to 2. The message counts inputs from zero, so the bad one is
         // input 1.
         m.operators[0].inputs = {0, 7};
     },
     "operator 0 (ADD): input 1: tensor 7 is out of range (3 tensors)"},
    {"operator output optional", [](TestModel& m) { m.operators[0].outputs = {-1}; },
     "operator 0 (ADD): output 0: tensor -1 is out of range"},
    {"opcode index out of range", [](TestModel& m) { m.operators[0].opcodeIndex = 4; },
     "operator 0: opcode_index 4 is out of range (1 operator codes)"},
    {"graph output out of range", [](TestModel& m) { m.outputs = {3}; },
     "subgraph 0: output 0: tensor 3 is out of range"},
    {"options type without table", [](TestModel& m) { m.operators[0].options = nullptr; },
     "operator 0: builtin_options_type is 11 but builtin_options is missing"},
    {"unknown activation",
     [](TestModel& m) { m.operators[0].options = testing::AddOptionsTable(9); },
     "fused_activation_function 9 is not a known activation"},
    {"too high a rank", [](TestModel& m) { m.tensors[0].shape = std::vector<std::int32_t>(17, 1); },
     "rank 17 exceeds the limit of 16"},
    {"negative builtin code",
     [](TestModel& m) {
         // Both fields are negative because the larger one wins: {-5, 0} would give the valid code
         // 0.
         m.opcodes[0] = {-5, -5};
     },
     "builtin code -5 is negative"},
    {"bad sparse format",
     [](TestModel& m) {
         // The first 4 is the format and the second the dense size. Only formats 0 and 1 exist.
         m.tensors[1].sparsity = testing::SparsityTable({0}, {}, {{4, 4, {}, {}}});
     },
     "sparsity: dim_metadata 0: format 4 is neither DENSE (0) nor SPARSE_CSR (1)"},
};

TEST(ModelReader, MalformedModelsNameTheFault) {
    for (const Malformed& c : kMalformed) {
        // Builds a new model for each case, so faults do not pile up.
        TestModel m = SmallAdd();
        c.breakIt(m);
        const auto bytes = m.Build();
        auto model = ModelReader::Read(bytes);
        ASSERT_FALSE(model.IsOk()) << c.name;
        EXPECT_NE(model.Message().find(c.expected), std::string::npos)
            << c.name << ": " << model.Message();
    }
}

// Breaks bytes at positions found with the reader's own view of the file.
TEST(ModelReader, CorruptOffsetsAndVtablesAreRefused) {
    const auto good = SmallAdd().Build();
    // Overwrites a 32-bit word at a byte position. memcpy is used because the position need not be
    // aligned for a 32-bit store.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
    };
    // Position of the root table, captured by the cases below. It is taken from the intact file,
    // so it stays correct even for the case that overwrites the word it came from.
    std::uint32_t root;
    std::memcpy(&root, good.data(), 4);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> breakIt;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"root offset past the end", [&](auto& b) { put32(b, 0, 0xfffffff0u); },
         "lies outside the file"},
        {"vtable offset garbage", [&](auto& b) { put32(b, root, 0x7fffffffu); },
         "vtable offset 2147483647 points outside the file"},
        {"vtable size garbage",
         [&](auto& b) {
             // The table begins with the distance back to its vtable, so the vtable is at root -
             // toVtable. Its first 16-bit word is its own size, replaced here with 0xfff1 = 65521,
             // which is odd as well as too large.
             std::int32_t toVtable;
             std::memcpy(&toVtable, b.data() + root, 4);
             const std::uint16_t huge = 0xfff1;
             std::memcpy(b.data() + root - toVtable, &huge, 2);
         },
         "vtable size 65521 is malformed"},
        {"table size garbage",
         [&](auto& b) {
             std::int32_t toVtable;
             std::memcpy(&toVtable, b.data() + root, 4);
             const std::uint16_t huge = 0xfff0;
             // The second 16-bit word of the vtable is the size of the table itself, here 0xfff0 =
             // 65520.
             std::memcpy(b.data() + root - toVtable + 2, &huge, 2);
         },
         "table size 65520 runs past the end of the file"},
        {"subgraphs offset out of range",
         [&](auto& b) {
             // The root table's third slot: subgraphs.
             std::int32_t toVtable;
             std::memcpy(&toVtable, b.data() + root, 4);
             std::uint16_t field;
             // Skips the two size words (4 bytes) and two 16-bit slots. The entry gives the
             // field's place in the table, and the field holds the offset to be replaced with
             // 0x10000000 = 268435456.
             std::memcpy(&field, b.data() + root - toVtable + 4 + 2 * 2, 2);
             put32(b, root + field, 0x10000000u);
         },
         "subgraphs: offset 268435456"},
        {"vector length past the end",
         [&](auto& b) {
             std::int32_t toVtable;
             std::memcpy(&toVtable, b.data() + root, 4);
             std::uint16_t field;
             // Slot 4, found in the same way as slot 2 in the case above. Here the offset is left
             // intact and followed to the vector.
             std::memcpy(&field, b.data() + root - toVtable + 4 + 2 * 4, 2);  // buffers
             std::uint32_t relative;
             std::memcpy(&relative, b.data() + root + field, 4);
             // A vector starts with its element count, so this claims 0x00ffffff = 16777215
             // buffers while the file stays as long as it was.
             put32(b, root + field + relative, 0x00ffffffu);
         },
         "buffers: vector of 16777215 elements"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.breakIt(bytes);
        auto model = ModelReader::Read(bytes);
        ASSERT_FALSE(model.IsOk()) << c.name;
        EXPECT_NE(model.Message().find(c.expected), std::string::npos)
            << c.name << ": " << model.Message();
    }
}

TEST(ModelReader, EveryTruncationOfASmallModelIsRefused) {
    const auto good = SmallAdd().Build();
    // Without this check a reader that refused everything would pass the loop below.
    ASSERT_TRUE(ModelReader::Read(good).IsOk());
    // Runs from the empty file to one byte short of the whole. Even the last byte must therefore
    // matter to the reader.
    for (std::size_t size = 0; size < good.size(); ++size) {
        // A copy of exactly `size` bytes, so the sanitizer sees any read past it.
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + size);
        auto model = ModelReader::Read(cut);
        EXPECT_FALSE(model.IsOk()) << "truncated to " << size << " bytes";
        // rfind with start position 0 can match at the beginning alone, so this tests that the
        // message starts with "model: ".
        if (!model.IsOk())
            EXPECT_EQ(model.Message().rfind("model: ", 0), 0u) << model.Message();
    }
}

TEST(ModelReader, RandomByteDamageNeverCrashes) {
    const auto good = SmallAdd().Build();
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        auto bytes = good;
        // One to four bytes are overwritten per round. A position may be hit twice, and a new byte
        // may equal the old one.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        auto model = ModelReader::Read(bytes);
        // Acceptance is allowed, because damage to a stored weight, for example, leaves the
        // structure valid. What is required is that a refusal explains itself.
        if (!model.IsOk()) {
            ++refused;
            EXPECT_FALSE(model.Message().empty());
        }
    }
    // Confirms that the damage reached the structure at least once in the 3000 rounds.
    EXPECT_GT(refused, 0);
}

// The real models.
struct RealModel {
    // Passed to the model loading macro and also used as the test's name suffix.
    const char* file;
    std::size_t tensors;
    std::size_t operators;
    // Keyed by operator name. The counts of a model add up to its operators field: 291 for
    // pose_detection.
    std::map<std::string, int> operatorCounts;
    std::vector<std::int32_t> input;
    // Listed in the order of the graph's outputs, since the test compares them position by
    // position.
    std::vector<std::vector<std::int32_t>> outputs;
    int float16Tensors;
    int sparseTensors;
};

// The numbers can be cross-checked when a row changes. In pose_detection the 182 float16 tensors
// equal its 144 DEQUANTIZE plus 38 DENSIFY operators. In the three landmark models, which have no
// sparse tensors, the float16 count equals the DEQUANTIZE count.
const RealModel kRealModels[] = {
    {"pose_detection",
     442,
     291,
     {{"ADD", 15},
      {"CONCATENATION", 2},
      {"CONV_2D", 45},
      {"DENSIFY", 38},
      {"DEPTHWISE_CONV_2D", 28},
      {"DEPTH_TO_SPACE", 3},
      {"DEQUANTIZE", 144},
      {"PAD", 8},
      {"RESHAPE", 6},
      {"RESIZE_BILINEAR", 2}},
     {1, 224, 224, 3},
     {{1, 2254, 12}, {1, 2254, 1}},
     182,
     38},
    {"pose_landmark_lite",
     492,
     305,
     {{"ADD", 25},
      {"CONV_2D", 54},
      {"DEPTHWISE_CONV_2D", 34},
      {"DEQUANTIZE", 176},
      {"LOGISTIC", 1},
      {"MAX_POOL_2D", 2},
      {"PAD", 5},
      {"RESHAPE", 3},
      {"RESIZE_BILINEAR", 5}},
     {1, 256, 256, 3},
     {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}},
     176,
     0},
    {"pose_landmark_full",
     535,
     332,
     {{"ADD", 28},
      {"CONV_2D", 58},
      {"DEPTHWISE_CONV_2D", 38},
      {"DEQUANTIZE", 192},
      {"LOGISTIC", 1},
      {"MAX_POOL_2D", 2},
      {"PAD", 5},
      {"RESHAPE", 3},
      {"RESIZE_BILINEAR", 5}},
     {1, 256, 256, 3},
     {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}},
     192,
     0},
    {"pose_landmark_heavy",
     1098,
     689,
     {{"ADD", 73},
      {"CONV_2D", 116},
      {"DEPTHWISE_CONV_2D", 82},
      {"DEQUANTIZE", 396},
      {"LOGISTIC", 1},
      {"MAX_POOL_2D", 5},
      {"PAD", 8},
      {"RESHAPE", 3},
      {"RESIZE_BILINEAR", 5}},
     {1, 256, 256, 3},
     {{1, 195}, {1, 1}, {1, 256, 256, 1}, {1, 64, 64, 39}, {1, 117}},
     396,
     0},
};

class RealModelTest : public ::testing::TestWithParam<RealModel> {};

TEST_P(RealModelTest, HasTheExpectedGraph) {
    const RealModel& expected = GetParam();
    SPROUT_LOAD_MODEL_OR_SKIP(bytes, expected.file);
    auto model = ModelReader::Read(bytes);
    ASSERT_TRUE(model.IsOk()) << model.Message();
    // Everything below looks at subgraph 0, so a model with more would be checked in part only.
    ASSERT_EQ(model->subgraphs.size(), 1u);
    const SubGraph& g = model->subgraphs[0];
    EXPECT_EQ(g.tensors.size(), expected.tensors);
    EXPECT_EQ(g.operators.size(), expected.operators);
    // Comparing whole maps also catches an operator kind that the table does not mention, which a
    // lookup per expected name would miss.
    std::map<std::string, int> counts;
    for (const Operator& op : g.operators)
        ++counts[BuiltinOperatorName(model->operatorCodes[op.opcodeIndex].builtinCode)];
    EXPECT_EQ(counts, expected.operatorCounts);
    ASSERT_EQ(g.inputs.size(), 1u);
    EXPECT_EQ(g.tensors[g.inputs[0]].shape, expected.input);
    // Must hold before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(g.outputs.size(), expected.outputs.size());
    for (std::size_t i = 0; i < g.outputs.size(); ++i)
        EXPECT_EQ(g.tensors[g.outputs[i]].shape, expected.outputs[i]) << "output " << i;
    int float16 = 0;
    int sparse = 0;
    for (const Tensor& t : g.tensors) {
        // The comparison yields 0 or 1, so adding it counts the matching tensors.
        float16 += t.type == TensorType::Float16;
        sparse += t.sparsity.has_value();
    }
    EXPECT_EQ(float16, expected.float16Tensors);
    EXPECT_EQ(sparse, expected.sparseTensors);
    // Every fused activation is NONE or RELU6.
    for (const Operator& op : g.operators)
        std::visit(
            [](const auto& o) {
                // The visitor is instantiated for each options type. For those without an
                // activation member the requires expression is false and the body is dropped at
                // compile time.
                if constexpr (requires { o.activation; })
                    EXPECT_TRUE(o.activation == Activation::None ||
                                o.activation == Activation::Relu6);
            },
            op.options);
}

// GoogleTest accepts letters, digits and underscores in these suffixes and requires them to be
// unique, which the file names satisfy.
INSTANTIATE_TEST_SUITE_P(PoseModels, RealModelTest, ::testing::ValuesIn(kRealModels),
                         [](const auto& info) { return std::string(info.param.file); });

TEST(ModelReader, TruncatedDetectorIsRefusedAtEveryCut) {
    SPROUT_LOAD_MODEL_OR_SKIP(bytes, "pose_detection");
    // Small cuts fall in and just after the 8-byte header. The loop then spreads about a hundred
    // more over the file, and the last cut removes a single byte.
    std::vector<std::size_t> cuts = {0, 1, 3, 4, 7, 8, 9, 16, 31, 64, 100, 1000};
    // The step cannot be zero here: the body runs only if the file is longer than 4096 bytes, and
    // 4096 / 97 is already 42.
    for (std::size_t cut = 4096; cut < bytes.size(); cut += bytes.size() / 97)
        cuts.push_back(cut);
    cuts.push_back(bytes.size() - 1);
    for (std::size_t cut : cuts) {
        // An exact copy instead of a view into the full file, so a read past the cut leaves the
        // allocation and a sanitizer can report it.
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
        auto model = ModelReader::Read(prefix);
        EXPECT_FALSE(model.IsOk()) << "cut at " << cut;
    }
}

TEST(ModelReader, DamagedDetectorNeverCrashes) {
    SPROUT_LOAD_MODEL_OR_SKIP(bytes, "pose_detection");
    // The flatbuffer's tables sit after the buffers' data in this file; damage everywhere.
    std::mt19937 random(99);
    for (int round = 0; round < 60; ++round) {
        // Damage starts from the intact file each round, so at most eight bytes differ from it.
        auto damaged = bytes;
        for (int f = 0; f < 8; ++f) {
            const std::size_t at = random() % damaged.size();
            damaged[at] = static_cast<std::uint8_t>(random());
        }
        auto model = ModelReader::Read(damaged);
        // Both outcomes are fine, as many hits land in weight data. A refusal must still carry a
        // message.
        if (!model.IsOk())
            EXPECT_FALSE(model.Message().empty());
    }
}

}  // namespace
}  // namespace tflite
