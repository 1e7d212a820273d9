// Writes a few small valid models into a folder: the fuzzer's starting corpus (an ADD graph, a
// sparse float16 constant with DENSIFY and DEQUANTIZE, a block-sparse one, a RESHAPE).
#include "tests/tflite/TestModel.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using tflite::testing::TestModel;

namespace {

// Adds a constant to the input and reshapes the sum. Operators, inputs and outputs name tensors by
// the order they are added here, from 0 for the input to 4 for the flat result, so inserting a
// tensor means renumbering them all.
TestModel AddModel() {
    TestModel m;
    m.opcodes = {{0}, {22}};
    const std::uint32_t bias = m.AddBufferOf(std::vector<float>{1, 2, 3, 4});
    const std::uint32_t shape = m.AddBufferOf(std::vector<std::int32_t>{1, 4});
    // The fourth-from-last field ties a tensor to its data: buffer 0 is TFLite's empty buffer,
    // used for tensors that are fed or computed, while bias and shape point at the constants
    // above.
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "input"});
    m.AddTensor({{1, 2, 2, 1}, 0, bias, "bias"});
    m.AddTensor({{1, 2, 2, 1}, 0, 0, "sum"});
    m.AddTensor({{2}, 2, shape, "shape"});
    m.AddTensor({{1, 4}, 0, 0, "flat"});
    m.inputs = {0};
    m.outputs = {4};
    // Each operator starts with its position in the opcode list, not with the builtin code,
    // followed by its input and output tensors. The RESHAPE reads its target from the constant {1,
    // 4}, which holds the same four elements as {1, 2, 2, 1}.
    m.operators = {{0, {0, 1}, {2}, 11, tflite::testing::AddOptionsTable(3)}, {1, {2, 3}, {4}}};
    return m;
}

// Expands a sparse float16 constant and converts it to float32. The graph has no inputs, so its
// result depends on constants alone. The index type selects how the sparse positions are stored: 1
// for int32, 2 for uint16 and 3 for uint8, as the seed names show.
TestModel SparseModel(std::uint8_t indexType, bool blocks) {
    TestModel m;
    m.opcodes = {{124}, {6}};
    if (blocks) {
        // Two 2 × 2 blocks, stored one after the other with their zeros: 1, 0, 0, 2 and 3, 0, 0,
        // 4. The segments {0, 1, 2} give each block row one block, and the indices {0, 1} put it
        // in block column 0, then 1. The dense result is a 4 × 4 matrix with 1, 2, 3, 4 on its
        // diagonal.
        const std::uint32_t values =
            m.AddBufferOf(std::vector<std::uint16_t>{0x3c00, 0, 0, 0x4000, 0x4200, 0, 0, 0x4400});
        m.AddTensor(
            {{4, 4},
             1,
             values,
             "sparse",
             tflite::testing::SparsityTable(
                 {0, 1, 2, 3}, {0, 1},
                 {{0, 2, {}, {}}, {1, 0, {0, 1, 2}, {0, 1}}, {0, 2, {}, {}}, {0, 2, {}, {}}},
                 indexType)});
        m.AddTensor({{4, 4}, 1, 0, "dense_half"});
        m.AddTensor({{4, 4}, 0, 0, "dense"});
    } else {
        // The halves 1.5, -2 and 65504, the largest finite float16. Segments {0, 1, 3} give row 0
        // one value and row 1 two, and indices {1, 0, 2} name their columns, so the dense rows are
        // 0, 1.5, 0 and -2, 0, 65504.
        const std::uint32_t values =
            m.AddBufferOf(std::vector<std::uint16_t>{0x3e00, 0xc000, 0x7bff});
        m.AddTensor({{2, 3},
                     1,
                     values,
                     "sparse",
                     tflite::testing::SparsityTable(
                         {0, 1}, {}, {{0, 2, {}, {}}, {1, 0, {0, 1, 3}, {1, 0, 2}}}, indexType)});
        m.AddTensor({{2, 3}, 1, 0, "dense_half"});
        m.AddTensor({{2, 3}, 0, 0, "dense"});
    }
    // Both branches add their tensors in the same order, sparse, half, float, so the operators
    // below fit either one.
    m.outputs = {2};
    m.operators = {{0, {0}, {1}}, {1, {1}, {2}}};
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // An existing folder is accepted, so the tool can be run again; seeds of the same name are
    // then overwritten.
    std::filesystem::create_directories(dir);
    const std::vector<std::pair<const char*, TestModel>> seeds = {
        {"add", AddModel()},
        {"sparse_int32", SparseModel(1, false)},
        {"sparse_uint16", SparseModel(2, false)},
        {"sparse_uint8_blocks", SparseModel(3, true)},
    };
    for (const auto& [name, model] : seeds) {
        const auto bytes = model.Build();
        // The stream is a temporary, so it is flushed and closed at the end of this statement.
        // Binary mode keeps newline bytes in the model from being translated on platforms that do
        // so.
        std::ofstream(dir / (std::string("seed_") + name + ".tflite"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
