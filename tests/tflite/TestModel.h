// Test helper: small .tflite models described as values and written with FlatWriter. Defaults
// give a valid model; tests change one thing to make it wrong.
#pragma once

#include "tests/tflite/FlatBuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tflite::testing {

// Collects tensors, operators, opcodes and buffers in plain vectors and turns them into the bytes
// of a .tflite file. Entries refer to each other by index, so a test adds buffers first, passes
// the returned index to its tensors, and lists tensor indices in its operators; Build then writes
// everything from the leaves up to the root table. The option and sparsity helpers return finished
// tables that are attached as they are. Indices and types are not checked here, which lets a test
// describe a broken model.
struct TestTensor {
    TestTensor(std::vector<std::int32_t> shape_, std::int8_t type_ = 0, std::uint32_t buffer_ = 0,
               std::string name_ = "", FlatPtr sparsity_ = nullptr)
        : shape(std::move(shape_)),
          type(type_),
          buffer(buffer_),
          name(std::move(name_)),
          sparsity(std::move(sparsity_)) {}
    std::vector<std::int32_t> shape;
    std::int8_t type = 0;  // FLOAT32
    // Index into TestModel::buffers; 0 is the empty sentinel, so the tensor has no constant data.
    std::uint32_t buffer = 0;
    std::string name;
    FlatPtr sparsity;  // a SparsityParameters table, or null
    // The raw is_variable byte, or absent; any byte, to test how the reader reads bools.
    std::optional<std::uint8_t> isVariable;
};

// The operator names its kind by position in TestModel::opcodes, not by builtin code, and its
// tensors by position in TestModel::tensors.
struct TestOperator {
    TestOperator(std::uint32_t opcodeIndex_, std::vector<std::int32_t> inputs_,
                 std::vector<std::int32_t> outputs_, std::uint8_t optionsType_ = 0,
                 FlatPtr options_ = nullptr)
        : opcodeIndex(opcodeIndex_),
          inputs(std::move(inputs_)),
          outputs(std::move(outputs_)),
          optionsType(optionsType_),
          options(std::move(options_)) {}
    std::uint32_t opcodeIndex = 0;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
    // The union type that says how to read options. It is written even when options is null, and
    // nothing ties the two together, so the caller must pass a matching pair, such as 11 with
    // AddOptionsTable or 10 with ConcatenationOptionsTable.
    std::uint8_t optionsType = 0;
    FlatPtr options;  // the options table, or null
};

struct TestOpcode {
    TestOpcode(std::int32_t builtinCode_, std::int8_t deprecatedCode_ = -1,
               std::string customCode_ = "")
        : builtinCode(builtinCode_),
          deprecatedCode(deprecatedCode_),
          customCode(std::move(customCode_)) {}
    std::int32_t builtinCode = 0;
    std::int8_t deprecatedCode = -1;  // -1: the same as builtinCode when it fits, else 127
    std::string customCode;
    std::int32_t version = 1;
};

struct TestModel {
    std::uint32_t version = 3;
    std::vector<TestOpcode> opcodes;
    std::vector<TestTensor> tensors;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
    std::vector<TestOperator> operators;
    std::vector<std::vector<std::uint8_t>> buffers{{}};  // buffer 0 is the empty sentinel
    const char* identifier = "TFL3";

    // Returns the index a TestTensor needs. The sentinel is already in place, so the first added
    // buffer gets 1.
    std::uint32_t AddBuffer(std::vector<std::uint8_t> bytes) {
        buffers.push_back(std::move(bytes));
        return static_cast<std::uint32_t>(buffers.size() - 1);
    }
    // Copies the values in the host's byte order, while the format is little-endian, so the result
    // is right on little-endian machines. T must be trivially copyable.
    template <class T>
    std::uint32_t AddBufferOf(const std::vector<T>& values) {
        std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
        // An empty vector may have a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!values.empty())
            std::memcpy(bytes.data(), values.data(), bytes.size());
        return AddBuffer(std::move(bytes));
    }
    std::int32_t AddTensor(TestTensor tensor) {
        tensors.push_back(std::move(tensor));
        return static_cast<std::int32_t>(tensors.size() - 1);
    }

    // Tables are built before the tables that point to them, ending with the model. The number
    // given to Scalar or Child is the field's id in the TFLite schema; changing one moves the
    // value to another field.
    std::vector<std::uint8_t> Build() const {
        std::vector<FlatPtr> codes;
        for (const auto& c : opcodes) {
            // The old code field is one signed byte, so larger codes put 127 there and rely on the
            // wide field: code 34 is written as 34 in both, code 150 as 127 and 150. A
            // deprecatedCode of 0 or more is written unchanged, which allows the two to disagree.
            const std::int8_t deprecated =
                c.deprecatedCode >= 0
                    ? c.deprecatedCode
                    : static_cast<std::int8_t>(c.builtinCode < 127 ? c.builtinCode : 127);
            std::vector<FlatField> fields{Scalar<std::int8_t>(0, deprecated),
                                          Scalar<std::int32_t>(2, c.version),
                                          Scalar<std::int32_t>(3, c.builtinCode)};
            if (!c.customCode.empty())
                fields.push_back(Child(1, String(c.customCode)));
            codes.push_back(Table(fields));
        }
        std::vector<FlatPtr> tensorTables;
        for (const auto& t : tensors) {
            std::vector<FlatField> fields{
                Child(0, Scalars(t.shape)), Scalar<std::int8_t>(1, t.type),
                Scalar<std::uint32_t>(2, t.buffer), Child(3, String(t.name))};
            // Left out unless set, so that a reader's handling of an absent field can be told from
            // an explicit 0.
            if (t.isVariable)
                fields.push_back(Scalar<std::uint8_t>(5, *t.isVariable));
            if (t.sparsity)
                fields.push_back(Child(6, t.sparsity));
            tensorTables.push_back(Table(fields));
        }
        std::vector<FlatPtr> ops;
        for (const auto& o : operators) {
            std::vector<FlatField> fields{Scalar<std::uint32_t>(0, o.opcodeIndex),
                                          Child(1, Scalars(o.inputs)), Child(2, Scalars(o.outputs)),
                                          Scalar<std::uint8_t>(3, o.optionsType)};
            if (o.options)
                fields.push_back(Child(4, o.options));
            ops.push_back(Table(fields));
        }
        const FlatPtr subgraph =
            Table({Child(0, Tables(tensorTables)), Child(1, Scalars(inputs)),
                   Child(2, Scalars(outputs)), Child(3, Tables(ops)), Child(4, String("main"))});
        std::vector<FlatPtr> bufferTables;
        // A buffer without bytes becomes a table with no data field at all, not one with a
        // zero-length vector.
        for (const auto& b : buffers)
            bufferTables.push_back(b.empty() ? Table({}) : Table({Child(0, Bytes(b))}));
        const FlatPtr model = Table({Scalar<std::uint32_t>(0, version), Child(1, Tables(codes)),
                                     Child(2, Tables({subgraph})), Child(3, String("test model")),
                                     Child(4, Tables(bufferTables))});
        return FlatWriter::Finish(model, identifier);
    }
};

// Options tables.
inline FlatPtr AddOptionsTable(std::int8_t activation = 0) {
    // The activation is the schema's number: 0 is none, 3 is RELU6.
    return Table({Scalar<std::int8_t>(0, activation)});
}
inline FlatPtr ConcatenationOptionsTable(std::int32_t axis, std::int8_t activation = 0) {
    return Table({Scalar<std::int32_t>(0, axis), Scalar<std::int8_t>(1, activation)});
}
inline FlatPtr ResizeBilinearOptionsTable(std::uint8_t alignCorners,
                                          std::uint8_t halfPixelCenters) {
    // Fields 0 and 1 are the schema's retired size fields, so the flags start at 2. They are raw
    // bytes, not bools, so a test can also write values other than 0 and 1.
    return Table(
        {Scalar<std::uint8_t>(2, alignCorners), Scalar<std::uint8_t>(3, halfPixelCenters)});
}
inline FlatPtr Conv2DOptionsTable(std::int8_t padding, std::int32_t stride,
                                  std::int8_t activation = 0) {
    // One stride serves both width and height. The dilation fields are left out, so they take the
    // schema default of 1.
    return Table({Scalar<std::int8_t>(0, padding), Scalar<std::int32_t>(1, stride),
                  Scalar<std::int32_t>(2, stride), Scalar<std::int8_t>(3, activation)});
}

// A SparsityParameters table; each dimension is {format, dense_size, segments, indices} with
// index vectors of type `indexType` (1 int32, 2 uint16, 3 uint8).
struct TestDimension {
    // 0 is a dense dimension, described by denseSize alone; 1 is a compressed one, which also
    // needs segments and indices.
    std::int8_t format = 0;
    std::int32_t denseSize = 0;
    // Segment i to i + 1 bounds the entries of row i in indices. Rows {a, 0, b} and {0, 0, c} give
    // segments {0, 2, 3} and indices {0, 2, 2}.
    std::vector<std::int32_t> segments;
    std::vector<std::int32_t> indices;
};
// Values are narrowed without a check: 300 with type 3 is stored as 44. A type other than 2 or 3
// is written as int32.
inline FlatPtr IndexVector(std::uint8_t type, const std::vector<std::int32_t>& values) {
    if (type == 2)
        return Table({Child(0, Scalars(std::vector<std::uint16_t>(values.begin(), values.end())))});
    if (type == 3)
        return Table({Child(0, Scalars(std::vector<std::uint8_t>(values.begin(), values.end())))});
    return Table({Child(0, Scalars(values))});
}
inline FlatPtr SparsityTable(const std::vector<std::int32_t>& traversalOrder,
                             const std::vector<std::int32_t>& blockMap,
                             const std::vector<TestDimension>& dims, std::uint8_t indexType = 1) {
    std::vector<FlatPtr> dimTables;
    for (const auto& d : dims) {
        std::vector<FlatField> fields{Scalar<std::int8_t>(0, d.format),
                                      Scalar<std::int32_t>(1, d.denseSize)};
        // Segments and indices are unions, so each takes two fields, the type and then the table.
        // Both use the same indexType here.
        if (d.format == 1) {
            fields.push_back(Scalar<std::uint8_t>(2, indexType));
            fields.push_back(Child(3, IndexVector(indexType, d.segments)));
            fields.push_back(Scalar<std::uint8_t>(4, indexType));
            fields.push_back(Child(5, IndexVector(indexType, d.indices)));
        }
        dimTables.push_back(Table(fields));
    }
    std::vector<FlatField> fields{Child(0, Scalars(traversalOrder)), Child(2, Tables(dimTables))};
    // Field 1 is absent when there are no blocks, so an empty but present block map cannot be made
    // with this helper.
    if (!blockMap.empty())
        fields.push_back(Child(1, Scalars(blockMap)));
    return Table(fields);
}

}  // namespace tflite::testing
