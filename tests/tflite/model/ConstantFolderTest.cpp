/*
 * Checks that constant DENSIFY and DEQUANTIZE operators are evaluated ahead of time into dense
 * float data. The tests build a model in memory with TestModel, serialize it, parse the bytes with
 * ModelReader and hand the result to ConstantFolder::Fold. The fold result is read in two ways:
 * its flags are indexed by operator and its data by tensor. The refusal cases start from a model
 * that folds and change it in ways the reader still accepts, so the error must come from the
 * folder. A final test runs the same path over the pose detection model.
 */
#include "tflite/model/ConstantFolder.h"

#include "tests/tflite/ModelFiles.h"
#include "tests/tflite/TestModel.h"
#include "tflite/model/ModelReader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tflite {
namespace {

using testing::TestModel;

// Copies instead of casting, so the bytes need no particular alignment. A tail shorter than four
// bytes is dropped by the division.
std::vector<float> Floats(std::span<const std::uint8_t> bytes) {
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// A sparse float16 [2,3] constant → DENSIFY → DEQUANTIZE → ADD with the input.
TestModel SparseHalfModel(std::uint8_t indexType) {
    TestModel m;
    // Operators name their kind by position in this list: 0 is DENSIFY (124), 1 is DEQUANTIZE (6)
    // and 2 is ADD (0).
    m.opcodes = {{124}, {6}, {0}};
    // [[0, 1.5, 0], [-2, 0, 65504]] stored as its three non-zero halves.
    const std::uint32_t values = m.AddBufferOf(std::vector<std::uint16_t>{0x3e00, 0xc000, 0x7bff});
    // Tensors are numbered in the order they are added, and the operators, inputs and outputs
    // below rely on those numbers. Buffer 0 stands for "no stored data", which is how run-time
    // tensors differ from constants.
    m.AddTensor({{2, 3}, 0, 0, "input"});
    // Rows are dense with size 2 and columns are compressed. Segments {0, 1, 3} give row 0 the
    // index range [0, 1), which is column 1, and row 1 the range [1, 3), which is columns 0 and 2.
    // The three halves fill those positions in that order.
    m.AddTensor({{2, 3},
                 1,
                 values,
                 "weights_sparse",
                 testing::SparsityTable({0, 1}, {}, {{0, 2, {}, {}}, {1, 0, {0, 1, 3}, {1, 0, 2}}},
                                        indexType)});
    m.AddTensor({{2, 3}, 1, 0, "weights_half"});
    m.AddTensor({{2, 3}, 0, 0, "weights"});
    m.AddTensor({{2, 3}, 0, 0, "sum"});
    m.inputs = {0};
    m.outputs = {4};
    // The tensors form the chain 1 → 2 → 3, then 3 is added to the run-time input 0 to give 4. ADD
    // therefore cannot be folded.
    m.operators = {{0, {1}, {2}}, {1, {2}, {3}}, {2, {0, 3}, {4}, 11, testing::AddOptionsTable()}};
    return m;
}

TEST(ConstantFolder, DensifiesAndDequantizesAHandMadeSparseTensor) {
    // The index type changes how segments and indices are stored in the file, not their values, so
    // all three must fold to the same floats.
    for (std::uint8_t indexType : {1, 2, 3}) {
        const auto bytes = SparseHalfModel(indexType).Build();
        auto model = ModelReader::Read(bytes);
        ASSERT_TRUE(model.IsOk()) << model.Message();
        auto folded = ConstantFolder::Fold(*model);
        ASSERT_TRUE(folded.IsOk()) << folded.Message();
        EXPECT_EQ(folded->foldedCount, 2u);
        EXPECT_EQ(folded->folded, (std::vector<bool>{true, true, false}));
        // Tensor 3 is the DEQUANTIZE output. Tensors 0 and 4 exist at run time only, so their
        // entries stay empty.
        EXPECT_EQ(Floats(folded->data[3]), (std::vector<float>{0, 1.5f, 0, -2, 0, 65504}));
        EXPECT_TRUE(folded->data[0].empty());
        EXPECT_TRUE(folded->data[4].empty());
    }
}

TEST(ConstantFolder, FoldedFloatsAreAligned) {
    const auto bytes = SparseHalfModel(1).Build();
    auto model = ModelReader::Read(bytes);
    ASSERT_TRUE(model.IsOk());
    auto folded = ConstantFolder::Fold(*model);
    ASSERT_TRUE(folded.IsOk());
    // The folded data is held as bytes, yet it must be usable as floats in place, which needs a
    // start address divisible by four.
    for (const auto& data : folded->data)
        if (!data.empty())
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data.data()) % 4, 0u);
}

TEST(ConstantFolder, RefusesWhatItCannotFold) {
    struct Case {
        const char* name;
        void (*breakIt)(TestModel&);
        const char* expected;
    };
    const Case cases[] = {
        {"dequantize to float16", [](TestModel& m) { m.tensors[3].type = 1; },
         "operator 1 (DEQUANTIZE): only FLOAT16 to FLOAT32 is supported, not FLOAT16 to FLOAT16"},
        {"densify of a dense tensor",
         [](TestModel& m) {
             // Without sparsity the reader expects a full buffer: 2 · 3 halves of 2 bytes, so 12
             // bytes and not the 6 stored. The resize lets the model pass the reader and reach the
             // folder.
             m.tensors[1].sparsity = nullptr;
             m.buffers[1].resize(12);
         },
         "operator 0 (DENSIFY): input tensor 1 \"weights_sparse\" is not sparse"},
        {"shape change",
         [](TestModel& m) {
             // Both shapes have six elements, so comparing element counts or byte sizes would not
             // notice the change.
             m.tensors[2].shape = {3, 2};
         },
         "operator 0 (DENSIFY): tensor 1 \"weights_sparse\" and tensor 2 \"weights_half\" differ"},
        {"bad sparse index",
         [](TestModel& m) {
             // Column 7 does not exist in a dimension of size 3. The reader lets it through, and
             // it is found when the values are placed.
             m.tensors[1].sparsity =
                 testing::SparsityTable({0, 1}, {}, {{0, 2, {}, {}}, {1, 0, {0, 1, 3}, {1, 0, 7}}});
         },
         "operator 0 (DENSIFY): tensor 1 \"weights_sparse\": dim_metadata 1: index 7 is outside"},
        {"two inputs",
         [](TestModel& m) {
             // Both entries are valid tensor numbers, so the count is the one thing wrong.
             m.operators[1].inputs = {2, 2};
         },
         "operator 1 (DEQUANTIZE): expects one input and one output"},
    };
    for (const Case& c : cases) {
        TestModel m = SparseHalfModel(1);
        c.breakIt(m);
        const auto bytes = m.Build();
        auto model = ModelReader::Read(bytes);
        // The reader has to accept the broken model; otherwise the case would not exercise the
        // folder at all.
        ASSERT_TRUE(model.IsOk()) << c.name << ": " << model.Message();
        auto folded = ConstantFolder::Fold(*model);
        ASSERT_FALSE(folded.IsOk()) << c.name;
        EXPECT_NE(folded.Message().find(c.expected), std::string::npos)
            << c.name << ": " << folded.Message();
    }
}

TEST(ConstantFolder, LeavesARunTimeDequantizeInThePlan) {
    TestModel m = SparseHalfModel(1);
    // DENSIFY still has a constant input and is folded although its result is no longer used.
    // Tensor 0 becomes float16 below so that the DEQUANTIZE types stay valid.
    m.operators[1].inputs = {0};  // dequantize the input: nothing constant to fold
    m.tensors[0].type = 1;
    const auto bytes = m.Build();
    auto model = ModelReader::Read(bytes);
    ASSERT_TRUE(model.IsOk()) << model.Message();
    auto folded = ConstantFolder::Fold(*model);
    ASSERT_TRUE(folded.IsOk()) << folded.Message();
    EXPECT_EQ(folded->folded, (std::vector<bool>{true, false, false}));
}

// The detector stores its 1×1 convolution weights as sparse float16 (pruned to a quarter).
TEST(ConstantFolder, DetectorWeightsAreDensifiedAndDequantized) {
    SPROUT_LOAD_MODEL_OR_SKIP(bytes, "pose_detection");
    auto model = ModelReader::Read(bytes);
    ASSERT_TRUE(model.IsOk()) << model.Message();
    auto folded = ConstantFolder::Fold(*model);
    ASSERT_TRUE(folded.IsOk()) << folded.Message();
    // 38 DENSIFY plus 144 DEQUANTIZE operators, so each operator of these two kinds in the
    // detector is folded.
    EXPECT_EQ(folded->foldedCount, 38u + 144u);
    const SubGraph& g = model->subgraphs[0];
    int densified = 0;
    for (std::size_t o = 0; o < g.operators.size(); ++o) {
        const Operator& op = g.operators[o];
        // 124 is DENSIFY. Its output is looked at here while still float16, before the DEQUANTIZE
        // step.
        if (model->operatorCodes[op.opcodeIndex].builtinCode != 124)
            continue;
        ASSERT_TRUE(folded->folded[o]);
        const Tensor& out = g.tensors[op.outputs[0]];
        ASSERT_EQ(out.type, TensorType::Float16);
        const auto dense = folded->data[op.outputs[0]];
        std::size_t elements = 1;
        for (auto d : out.shape)
            elements *= static_cast<std::size_t>(d);
        ASSERT_EQ(dense.size(), elements * 2);
        std::size_t zeros = 0;
        for (std::size_t i = 0; i < elements; ++i) {
            std::uint16_t h;
            std::memcpy(&h, dense.data() + 2 * i, 2);
            // The mask removes the sign bit, so negative zero (0x8000) counts as zero too.
            zeros += (h & 0x7fff) == 0;
        }
        const double fraction = static_cast<double>(zeros) / static_cast<double>(elements);
        // A 4-D weight whose two middle dimensions are 1 is a 1×1 kernel. Other densified weights
        // may have a different share of zeros and skip this check.
        if (out.shape.size() == 4 && out.shape[1] == 1 && out.shape[2] == 1) {
            EXPECT_NEAR(fraction, 0.75, 0.02) << out.name;
        }
        // The stored values are exactly the non-zeros.
        EXPECT_EQ(elements - zeros, model->buffers[g.tensors[op.inputs[0]].buffer].data.size() / 2)
            << out.name;
        ++densified;
    }
    // Shows that the checks in the loop really ran for 38 tensors, since a loop that matched
    // nothing would pass silently.
    EXPECT_EQ(densified, 38);
}

}  // namespace
}  // namespace tflite
