/*
 * Turns the bytes of a FlatBuffers model into a Model in two passes. Reader walks the tables from
 * the root down, with ReadTables calling one read method per element, and copies scalars and
 * strings while charging them to one budget shared by the whole walk. Values that can be judged
 * alone, such as enum numbers and ranks, are checked during this walk. References between parts
 * are checked afterwards by Validate, because a tensor is read before the buffers it points to.
 * Errors pick up context on the way out, so the final message tells where in the model the fault
 * lies.
 */
#include "tflite/model/ModelReader.h"

#include "tflite/model/FlatTable.h"
#include "tflite/model/FlatVector.h"

#include <algorithm>
#include <string>

namespace tflite {
namespace {

// Field slots, in schema order; a union takes two slots (its type, then its value).
namespace model_fields {
constexpr Field kVersion{0, "version"};
constexpr Field kOperatorCodes{1, "operator_codes"};
constexpr Field kSubgraphs{2, "subgraphs"};
constexpr Field kDescription{3, "description"};
constexpr Field kBuffers{4, "buffers"};
}  // namespace model_fields
namespace opcode_fields {
constexpr Field kDeprecatedBuiltinCode{0, "deprecated_builtin_code"};
constexpr Field kCustomCode{1, "custom_code"};
constexpr Field kVersion{2, "version"};
// The operator code can sit in this slot or in slot 0; ReadOperatorCode reads both and combines
// them.
constexpr Field kBuiltinCode{3, "builtin_code"};
}  // namespace opcode_fields
namespace subgraph_fields {
constexpr Field kTensors{0, "tensors"};
constexpr Field kInputs{1, "inputs"};
constexpr Field kOutputs{2, "outputs"};
constexpr Field kOperators{3, "operators"};
constexpr Field kName{4, "name"};
}  // namespace subgraph_fields
namespace tensor_fields {
constexpr Field kShape{0, "shape"};
constexpr Field kType{1, "type"};
constexpr Field kBuffer{2, "buffer"};
constexpr Field kName{3, "name"};
constexpr Field kQuantization{4, "quantization"};
constexpr Field kIsVariable{5, "is_variable"};
constexpr Field kSparsity{6, "sparsity"};
constexpr Field kShapeSignature{7, "shape_signature"};
}  // namespace tensor_fields
namespace quantization_fields {
constexpr Field kMin{0, "min"};
constexpr Field kMax{1, "max"};
constexpr Field kScale{2, "scale"};
constexpr Field kZeroPoint{3, "zero_point"};
// Slots 4 and 5 are not read, so this number does not follow on from zero_point.
constexpr Field kQuantizedDimension{6, "quantized_dimension"};
}  // namespace quantization_fields
namespace sparsity_fields {
constexpr Field kTraversalOrder{0, "traversal_order"};
constexpr Field kBlockMap{1, "block_map"};
constexpr Field kDimMetadata{2, "dim_metadata"};
// From here to kIndices the slots belong to an element of dim_metadata, a different table, so the
// numbering starts again at 0.
constexpr Field kFormat{0, "format"};
constexpr Field kDenseSize{1, "dense_size"};
constexpr Field kSegmentsType{2, "array_segments_type"};
constexpr Field kSegments{3, "array_segments"};
constexpr Field kIndicesType{4, "array_indices_type"};
constexpr Field kIndices{5, "array_indices"};
// The slot inside an index vector's own table. ReadIndexVector uses it for all three stored
// widths, so it has to be the same in each of those tables.
constexpr Field kValues{0, "values"};
}  // namespace sparsity_fields
namespace operator_fields {
constexpr Field kOpcodeIndex{0, "opcode_index"};
constexpr Field kInputs{1, "inputs"};
constexpr Field kOutputs{2, "outputs"};
constexpr Field kOptionsType{3, "builtin_options_type"};
constexpr Field kOptions{4, "builtin_options"};
}  // namespace operator_fields
namespace buffer_fields {
constexpr Field kData{0, "data"};
constexpr Field kOffset{1, "offset"};
constexpr Field kSize{2, "size"};
}  // namespace buffer_fields

// Builds a field key on the spot for the options tables, where the same field sits in different
// slots: fused_activation_function is 3 for Conv2D, 4 for DepthwiseConv2D and 5 for Pool2D.
Field F(std::uint16_t id, const char* name) {
    return Field{id, name};
}

// The leading space belongs to the result, so it can be appended straight after an index: "tensor
// 3" becomes "tensor 3 "conv"", and an unnamed tensor adds nothing.
std::string Quote(const std::string& name) {
    return name.empty() ? "" : " \"" + name + "\"";
}

// Holds the state of one read: the input bytes and what is left of the copy budget. The resulting
// Model refers to the bytes but not to the Reader, so a temporary Reader is enough.
class Reader {
  public:
    // The budget is four times the file size plus 1 MiB, the fixed part leaving room for small
    // files. A 10,000-byte file gets 40,000 + 1,048,576 = 1,088,576 bytes, so a shared vector of
    // 2,000 floats (8,000 bytes) can be copied at most 136 times before Spend fails.
    explicit Reader(std::span<const std::uint8_t> bytes)
        // Shared offsets could make a small file expand into huge copies; cap what is copied.
        : bytes_(bytes), budget_(std::uint64_t{4} * bytes.size() + (1u << 20)) {}

    Result<Model> ReadModel();

  private:
    // Copies a vector of plain numbers. An absent field and an empty vector both come back as an
    // empty result, so callers cannot tell them apart.
    template <class T>
    Result<std::vector<T>> ReadScalars(const FlatTable& table, Field field) {
        SPROUT_ASSIGN(auto vector, table.Vector(field, sizeof(T)));
        if (!vector)
            return std::vector<T>();
        // Charged before ToVector allocates, so a vector that does not fit the budget is refused
        // without being copied.
        SPROUT_TRY(Spend(vector->Size() * sizeof(T), field.name));
        return vector->template ToVector<T>();
    }
    // Returns an owned copy, so names and descriptions do not depend on the input bytes
    // afterwards. An absent string reads as empty.
    Result<std::string> ReadString(const FlatTable& table, Field field) {
        SPROUT_ASSIGN(auto text, table.String(field));
        if (!text)
            return std::string();
        SPROUT_TRY(Spend(text->size(), field.name));
        return std::string(*text);
    }
    // Takes bytes from the shared budget, or fails and leaves it as it was. `what` names the field
    // whose copy went over the limit.
    Status Spend(std::uint64_t bytes, const char* what) {
        // Compared before subtracting: budget_ is unsigned and would wrap to a huge allowance if
        // it went below zero.
        if (bytes > budget_)
            return Status::Error(std::string(what) +
                                 ": the file's tables expand to more data than the file holds");
        budget_ -= bytes;
        return Status::Ok();
    }
    // Reads a vector of tables by calling readOne on each element in order, so positions in the
    // result match the indices stored elsewhere in the file. The first failing element ends the
    // read, and its error gets the element's position, such as "tensor 3". An absent field gives
    // an empty vector.
    template <class T, class F>
    Result<std::vector<T>> ReadTables(const FlatTable& table, Field field, const char* what,
                                      F&& readOne) {
        // The stored elements are 4-byte offsets to tables, whatever the size of T.
        SPROUT_ASSIGN(auto vector, table.Vector(field, 4));
        std::vector<T> out;
        if (!vector)
            return out;
        // Pays for the T objects themselves, ahead of the reserve below; strings and vectors
        // inside them are charged separately when readOne copies them. Offsets that repeat the
        // same table are read, and paid for, once per occurrence.
        SPROUT_TRY(Spend(vector->Size() * sizeof(T), field.name));
        out.reserve(vector->Size());
        for (std::size_t i = 0; i < vector->Size(); ++i) {
            const std::string where = std::string(what) + " " + std::to_string(i);
            // Resolving an element's offset can fail as well as reading it, so both errors are
            // given the same position.
            auto element = vector->TableAt(i);
            if (!element.IsOk())
                return element.GetStatus().WithContext(where);
            auto value = readOne(*element);
            if (!value.IsOk())
                return value.GetStatus().WithContext(where);
            out.push_back(std::move(value).Value());
        }
        return out;
    }

    Result<OperatorCode> ReadOperatorCode(const FlatTable& table);
    Result<SubGraph> ReadSubGraph(const FlatTable& table);
    Result<Tensor> ReadTensor(const FlatTable& table);
    Result<Quantization> ReadQuantization(const FlatTable& table);
    Result<Sparsity> ReadSparsity(const FlatTable& table);
    Result<DimensionMetadata> ReadDimension(const FlatTable& table);
    Result<std::vector<std::int32_t>> ReadIndexVector(const FlatTable& table, Field typeField,
                                                      Field valueField, IndexVectorType* type);
    Result<Operator> ReadOperator(const FlatTable& table);
    Result<BuiltinOptions> ReadOptions(std::uint8_t type, const FlatTable& table);
    Result<Buffer> ReadBuffer(const FlatTable& table);

    // Also needed after the root is opened: ReadBuffer takes data that lies outside the FlatBuffer
    // from here by file offset.
    std::span<const std::uint8_t> bytes_;
    // Only goes down, and is never reset between subgraphs or tensors, so it limits the total and
    // not a single vector.
    std::uint64_t budget_;
};

// Reads the top-level tables. Nothing here compares them with each other; an opcode or buffer
// index may still be out of range until Validate has run.
Result<Model> Reader::ReadModel() {
    using namespace model_fields;
    SPROUT_ASSIGN(const FlatTable root, FlatTable::Root(bytes_, "TFL3"));
    Model model;
    // An absent version reads as 0 and is rejected below. The test comes before the other fields
    // because their slots and enum numbers are those of schema version 3.
    SPROUT_ASSIGN(model.version, root.Scalar<std::uint32_t>(kVersion, 0));
    if (model.version != 3)
        return Status::Error("schema version " + std::to_string(model.version) +
                             " is not supported (expected 3)");
    SPROUT_ASSIGN(
        model.operatorCodes,
        ReadTables<OperatorCode>(root, kOperatorCodes, "operator code",
                                 [&](const FlatTable& t) { return ReadOperatorCode(t); }));
    SPROUT_ASSIGN(model.subgraphs,
                  ReadTables<SubGraph>(root, kSubgraphs, "subgraph",
                                       [&](const FlatTable& t) { return ReadSubGraph(t); }));
    SPROUT_ASSIGN(model.description, ReadString(root, kDescription));
    SPROUT_ASSIGN(model.buffers,
                  ReadTables<Buffer>(root, kBuffers, "buffer",
                                     [&](const FlatTable& t) { return ReadBuffer(t); }));
    return model;
}

// An operator code is taken as the larger of two fields: an old file with 3 in the int8 field and
// no int32 field gives max(3, 0) = 3, and a newer one with 127 and 150 gives 150.
Result<OperatorCode> Reader::ReadOperatorCode(const FlatTable& table) {
    using namespace opcode_fields;
    OperatorCode code;
    SPROUT_ASSIGN(const std::int8_t deprecated,
                  table.Scalar<std::int8_t>(kDeprecatedBuiltinCode, 0));
    SPROUT_ASSIGN(const std::int32_t extended, table.Scalar<std::int32_t>(kBuiltinCode, 0));
    code.builtinCode = std::max<std::int32_t>(deprecated, extended);
    // An absent field counts as 0, so the maximum is negative only if both fields are stored and
    // negative.
    if (code.builtinCode < 0)
        return Status::Error("builtin code " + std::to_string(code.builtinCode) + " is negative");
    SPROUT_ASSIGN(code.customCode, ReadString(table, kCustomCode));
    SPROUT_ASSIGN(code.version, table.Scalar<std::int32_t>(kVersion, 1));
    return code;
}

// Fills the tensor list before the index lists that refer to it, but does not compare them;
// Validate does that once the whole model is read.
Result<SubGraph> Reader::ReadSubGraph(const FlatTable& table) {
    using namespace subgraph_fields;
    SubGraph subgraph;
    SPROUT_ASSIGN(subgraph.tensors,
                  ReadTables<Tensor>(table, kTensors, "tensor",
                                     [&](const FlatTable& t) { return ReadTensor(t); }));
    SPROUT_ASSIGN(subgraph.inputs, ReadScalars<std::int32_t>(table, kInputs));
    SPROUT_ASSIGN(subgraph.outputs, ReadScalars<std::int32_t>(table, kOutputs));
    SPROUT_ASSIGN(subgraph.operators,
                  ReadTables<Operator>(table, kOperators, "operator",
                                       [&](const FlatTable& t) { return ReadOperator(t); }));
    SPROUT_ASSIGN(subgraph.name, ReadString(table, kName));
    return subgraph;
}

// Reads the name first and the other fields inside a lambda. The SPROUT_ASSIGN macros return from
// the enclosing function, so within the lambda an early exit lands in `status`, where the name can
// be added to the error in one place.
Result<Tensor> Reader::ReadTensor(const FlatTable& table) {
    using namespace tensor_fields;
    Tensor tensor;
    SPROUT_ASSIGN(tensor.name, ReadString(table, kName));
    auto rest = [&]() -> Status {
        SPROUT_ASSIGN(tensor.shape, ReadScalars<std::int32_t>(table, kShape));
        // Bounds the rank of `shape`; shapeSignature is read further down without this limit.
        if (tensor.shape.size() > ModelReader::kMaxRank)
            return Status::Error("rank " + std::to_string(tensor.shape.size()) +
                                 " exceeds the limit of " + std::to_string(ModelReader::kMaxRank));
        SPROUT_ASSIGN(const std::int8_t type, table.Scalar<std::int8_t>(kType, 0));
        // The cast below relies on this range test. Int4 is the highest value of TensorType, so a
        // type added after it needs a new upper bound here.
        if (type < 0 || type > static_cast<std::int8_t>(TensorType::Int4))
            return Status::Error("type " + std::to_string(type) + " is not a known tensor type");
        tensor.type = static_cast<TensorType>(type);
        SPROUT_ASSIGN(tensor.buffer, table.Scalar<std::uint32_t>(kBuffer, 0));
        // An absent table leaves the optional empty, while a table without any fields gives a
        // Quantization with empty vectors.
        SPROUT_ASSIGN(auto quantization, table.Table(kQuantization));
        if (quantization) {
            auto read = ReadQuantization(*quantization);
            if (!read.IsOk())
                return read.GetStatus().WithContext("quantization");
            tensor.quantization = std::move(read).Value();
        }
        SPROUT_ASSIGN(tensor.isVariable, table.Scalar<bool>(kIsVariable, false));
        SPROUT_ASSIGN(auto sparsity, table.Table(kSparsity));
        // Being set changes how the tensor is validated: ValidateTensor does not compare the
        // buffer size of a sparse tensor with its dense shape.
        if (sparsity) {
            auto read = ReadSparsity(*sparsity);
            if (!read.IsOk())
                return read.GetStatus().WithContext("sparsity");
            tensor.sparsity = std::move(read).Value();
        }
        SPROUT_ASSIGN(tensor.shapeSignature, ReadScalars<std::int32_t>(table, kShapeSignature));
        return Status::Ok();
    };
    const Status status = rest();
    // An unnamed tensor passes its error on unchanged; the position added by ReadTables still
    // identifies it.
    if (!status.IsOk())
        return tensor.name.empty() ? status : status.WithContext("\"" + tensor.name + "\"");
    return tensor;
}

// The four vectors are copied as stored, each possibly empty, and their lengths are not compared
// with each other or with the tensor's shape.
Result<Quantization> Reader::ReadQuantization(const FlatTable& table) {
    using namespace quantization_fields;
    Quantization q;
    SPROUT_ASSIGN(q.min, ReadScalars<float>(table, kMin));
    SPROUT_ASSIGN(q.max, ReadScalars<float>(table, kMax));
    SPROUT_ASSIGN(q.scale, ReadScalars<float>(table, kScale));
    SPROUT_ASSIGN(q.zeroPoint, ReadScalars<std::int64_t>(table, kZeroPoint));
    SPROUT_ASSIGN(q.quantizedDimension, table.Scalar<std::int32_t>(kQuantizedDimension, 0));
    return q;
}

// Copies the orderings as they are and leaves the per-dimension work to ReadDimension; the indices
// are not checked against the tensor's rank here.
Result<Sparsity> Reader::ReadSparsity(const FlatTable& table) {
    using namespace sparsity_fields;
    Sparsity sparsity;
    SPROUT_ASSIGN(sparsity.traversalOrder, ReadScalars<std::int32_t>(table, kTraversalOrder));
    SPROUT_ASSIGN(sparsity.blockMap, ReadScalars<std::int32_t>(table, kBlockMap));
    SPROUT_ASSIGN(sparsity.dimMetadata, ReadTables<DimensionMetadata>(
                                            table, kDimMetadata, "dim_metadata",
                                            [&](const FlatTable& t) { return ReadDimension(t); }));
    return sparsity;
}

// Reads one dimension. Segments and indices are read for dense dimensions too, where an absent
// type field simply gives empty vectors.
Result<DimensionMetadata> Reader::ReadDimension(const FlatTable& table) {
    using namespace sparsity_fields;
    DimensionMetadata dim;
    SPROUT_ASSIGN(const std::int8_t format, table.Scalar<std::int8_t>(kFormat, 0));
    // Tested on the raw number, since the cast would otherwise produce a DimensionType that
    // matches no enumerator.
    if (format != 0 && format != 1)
        return Status::Error("format " + std::to_string(format) +
                             " is neither DENSE (0) nor SPARSE_CSR (1)");
    dim.format = static_cast<DimensionType>(format);
    SPROUT_ASSIGN(dim.denseSize, table.Scalar<std::int32_t>(kDenseSize, 0));
    // Segments and indices each have their own type field, so one may be stored as UInt16 while
    // the other is UInt8.
    SPROUT_ASSIGN(dim.arraySegments,
                  ReadIndexVector(table, kSegmentsType, kSegments, &dim.segmentsType));
    SPROUT_ASSIGN(dim.arrayIndices,
                  ReadIndexVector(table, kIndicesType, kIndices, &dim.indicesType));
    return dim;
}

// Reads a union stored as a type tag and a table, and widens its values to int32. The tag goes out
// through `type`, which may already be written when a later step fails; ReadDimension then drops
// the whole dimension.
Result<std::vector<std::int32_t>> Reader::ReadIndexVector(const FlatTable& table, Field typeField,
                                                          Field valueField, IndexVectorType* type) {
    SPROUT_ASSIGN(const std::uint8_t tag, table.Scalar<std::uint8_t>(typeField, 0));
    // UInt8 is the last tag, so this accepts 0 to 3 and makes the cast and the switch below cover
    // what can arrive.
    if (tag > static_cast<std::uint8_t>(IndexVectorType::UInt8))
        return Status::Error(std::string(typeField.name) + " " + std::to_string(tag) +
                             " is not a SparseIndexVector type");
    *type = static_cast<IndexVectorType>(tag);
    // The table is looked up before the tag is acted on, so a malformed reference is an error even
    // when the tag is None.
    SPROUT_ASSIGN(auto inner, table.Table(valueField));
    if (*type == IndexVectorType::None)
        return std::vector<std::int32_t>();
    // A tag without a table is an error; returning an empty vector would hide the missing data.
    if (!inner)
        return Status::Error(std::string(valueField.name) + " is missing");
    std::vector<std::int32_t> out;
    // The argument's value is ignored; it only lets the compiler deduce T, the stored element
    // type. The small types are unsigned, so a stored 65,535 stays 65,535 after widening.
    auto widen = [&]<class T>(T) -> Status {
        auto values = ReadScalars<T>(*inner, sparsity_fields::kValues);
        if (!values.IsOk())
            return values.GetStatus().WithContext(valueField.name);
        out.assign(values->begin(), values->end());
        return Status::Ok();
    };
    switch (*type) {
        case IndexVectorType::Int32:
            SPROUT_TRY(widen(std::int32_t{}));
            break;
        case IndexVectorType::UInt16:
            SPROUT_TRY(widen(std::uint16_t{}));
            break;
        case IndexVectorType::UInt8:
            SPROUT_TRY(widen(std::uint8_t{}));
            break;
        // Cannot be reached, because None returned above; the case keeps the switch complete over
        // the enum.
        case IndexVectorType::None:
            break;
    }
    return out;
}

// Reads the index lists and options without looking up the operator code, so the options are
// decoded by the union's own type number and not by the kind of operator.
Result<Operator> Reader::ReadOperator(const FlatTable& table) {
    using namespace operator_fields;
    Operator op;
    SPROUT_ASSIGN(op.opcodeIndex, table.Scalar<std::uint32_t>(kOpcodeIndex, 0));
    SPROUT_ASSIGN(op.inputs, ReadScalars<std::int32_t>(table, kInputs));
    SPROUT_ASSIGN(op.outputs, ReadScalars<std::int32_t>(table, kOutputs));
    SPROUT_ASSIGN(op.optionsType, table.Scalar<std::uint8_t>(kOptionsType, 0));
    SPROUT_ASSIGN(auto options, table.Table(kOptions));
    // A table with type 0 is accepted and leaves the options as monostate. The reverse, a nonzero
    // type without its table, is an error even for types that ReadOptions does not decode.
    if (options) {
        auto read = ReadOptions(op.optionsType, *options);
        if (!read.IsOk())
            return read.GetStatus().WithContext("builtin_options");
        op.options = std::move(read).Value();
    } else if (op.optionsType != 0) {
        return Status::Error("builtin_options_type is " + std::to_string(op.optionsType) +
                             " but builtin_options is missing");
    }
    return op;
}

// Decodes the options table by its type number. Slots are relative to the table that the type
// selects, so the same number means different fields in different cases. Defaults stand in for
// absent fields: strides become 0 and dilations 1.
Result<BuiltinOptions> Reader::ReadOptions(std::uint8_t type, const FlatTable& t) {
    // Takes the slot as a parameter because it varies by table; the range test keeps numbers
    // outside the Activation enum from being cast.
    auto activation = [&](std::uint16_t id) -> Result<Activation> {
        SPROUT_ASSIGN(const std::int8_t value,
                      t.Scalar<std::int8_t>(F(id, "fused_activation_function"), 0));
        if (value < 0 || value > static_cast<std::int8_t>(Activation::SignBit))
            return Status::Error("fused_activation_function " + std::to_string(value) +
                                 " is not a known activation");
        return static_cast<Activation>(value);
    };
    // The slot is fixed, since padding comes first in the three tables that have it.
    auto padding = [&]() -> Result<Padding> {
        SPROUT_ASSIGN(const std::int8_t value, t.Scalar<std::int8_t>(F(0, "padding"), 0));
        if (value != 0 && value != 1)
            return Status::Error("padding " + std::to_string(value) + " is neither SAME nor VALID");
        return static_cast<Padding>(value);
    };
    auto i32 = [&](std::uint16_t id, const char* name, std::int32_t def) {
        return t.Scalar<std::int32_t>(F(id, name), def);
    };
    // The cast is well defined for any byte because the enum has a fixed underlying type; numbers
    // without a case fall through to the empty options at the end.
    switch (static_cast<OptionsType>(type)) {
        case OptionsType::Conv2D: {
            Conv2DOptions o;
            SPROUT_ASSIGN(o.padding, padding());
            SPROUT_ASSIGN(o.strideW, i32(1, "stride_w", 0));
            SPROUT_ASSIGN(o.strideH, i32(2, "stride_h", 0));
            SPROUT_ASSIGN(o.activation, activation(3));
            SPROUT_ASSIGN(o.dilationW, i32(4, "dilation_w_factor", 1));
            SPROUT_ASSIGN(o.dilationH, i32(5, "dilation_h_factor", 1));
            return BuiltinOptions(o);
        }
        case OptionsType::DepthwiseConv2D: {
            DepthwiseConv2DOptions o;
            SPROUT_ASSIGN(o.padding, padding());
            SPROUT_ASSIGN(o.strideW, i32(1, "stride_w", 0));
            SPROUT_ASSIGN(o.strideH, i32(2, "stride_h", 0));
            // This extra field moves activation and the dilations one slot further than in Conv2D:
            // 4, 5 and 6 instead of 3, 4 and 5.
            SPROUT_ASSIGN(o.depthMultiplier, i32(3, "depth_multiplier", 0));
            SPROUT_ASSIGN(o.activation, activation(4));
            SPROUT_ASSIGN(o.dilationW, i32(5, "dilation_w_factor", 1));
            SPROUT_ASSIGN(o.dilationH, i32(6, "dilation_h_factor", 1));
            return BuiltinOptions(o);
        }
        case OptionsType::Pool2D: {
            Pool2DOptions o;
            SPROUT_ASSIGN(o.padding, padding());
            SPROUT_ASSIGN(o.strideW, i32(1, "stride_w", 0));
            SPROUT_ASSIGN(o.strideH, i32(2, "stride_h", 0));
            SPROUT_ASSIGN(o.filterW, i32(3, "filter_width", 0));
            SPROUT_ASSIGN(o.filterH, i32(4, "filter_height", 0));
            SPROUT_ASSIGN(o.activation, activation(5));
            return BuiltinOptions(o);
        }
        case OptionsType::Concatenation: {
            ConcatenationOptions o;
            SPROUT_ASSIGN(o.axis, i32(0, "axis", 0));
            SPROUT_ASSIGN(o.activation, activation(1));
            return BuiltinOptions(o);
        }
        case OptionsType::Add: {
            AddOptions o;
            SPROUT_ASSIGN(o.activation, activation(0));
            return BuiltinOptions(o);
        }
        case OptionsType::Mul: {
            MulOptions o;
            SPROUT_ASSIGN(o.activation, activation(0));
            return BuiltinOptions(o);
        }
        case OptionsType::Sub: {
            SubOptions o;
            SPROUT_ASSIGN(o.activation, activation(0));
            return BuiltinOptions(o);
        }
        case OptionsType::ResizeBilinear: {
            ResizeBilinearOptions o;
            // The fields that are read start at slot 2; slots 0 and 1 are passed over.
            SPROUT_ASSIGN(o.alignCorners, t.Scalar<bool>(F(2, "align_corners"), false));
            SPROUT_ASSIGN(o.halfPixelCenters, t.Scalar<bool>(F(3, "half_pixel_centers"), false));
            return BuiltinOptions(o);
        }
        case OptionsType::Reshape: {
            ReshapeOptions o;
            SPROUT_ASSIGN(o.newShape, ReadScalars<std::int32_t>(t, F(0, "new_shape")));
            // Same limit as for a tensor's shape. The values themselves are not restricted, so
            // negative entries are kept as stored.
            if (o.newShape.size() > ModelReader::kMaxRank)
                return Status::Error("new_shape has rank " + std::to_string(o.newShape.size()));
            return BuiltinOptions(o);
        }
        case OptionsType::DepthToSpace: {
            DepthToSpaceOptions o;
            SPROUT_ASSIGN(o.blockSize, i32(0, "block_size", 0));
            return BuiltinOptions(o);
        }
        // The next three tables have no fields that are read. Returning their empty structs still
        // lets a caller tell them from monostate, which stands for undecoded options.
        case OptionsType::Pad:
            return BuiltinOptions(PadOptions{});
        case OptionsType::Dequantize:
            return BuiltinOptions(DequantizeOptions{});
        case OptionsType::Densify:
            return BuiltinOptions(DensifyOptions{});
        case OptionsType::None:
            break;
    }
    // Options of other operators are kept only as their type number.
    return BuiltinOptions();
}

// Points the buffer at its contents without copying, which is why nothing is charged to the budget
// here. Inline data wins over offset and size if both are present; with no inline data and an
// offset of 0 or 1 the buffer stays empty.
Result<Buffer> Reader::ReadBuffer(const FlatTable& table) {
    using namespace buffer_fields;
    Buffer buffer;
    // Fetched as a vector of single bytes, so Data() covers the contents whatever the tensor's
    // type is.
    SPROUT_ASSIGN(auto data, table.Vector(kData, 1));
    SPROUT_ASSIGN(const std::uint64_t offset, table.Scalar<std::uint64_t>(kOffset, 0));
    SPROUT_ASSIGN(const std::uint64_t size, table.Scalar<std::uint64_t>(kSize, 0));
    if (data) {
        buffer.data = data->Data();
    } else if (offset > 1) {
        // Data kept after the FlatBuffer (files above 2 GB), at an offset from the file start.
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            return Status::Error("data at offset " + std::to_string(offset) + " of size " +
                                 std::to_string(size) + " lies outside the file of " +
                                 std::to_string(bytes_.size()) + " bytes");
        // The test above compares size with what remains after offset, as offset + size could wrap
        // in 64 bits. With 1,000 bytes and offset 900, a size of 100 passes and 101 fails.
        buffer.data =
            bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    }
    return buffer;
}

// Formats a shape for error messages, as "[1,224,224,3]"; a scalar's empty shape gives "[]".
std::string ShapeText(const std::vector<std::int32_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i)
        text += (i ? "," : "") + std::to_string(shape[i]);
    return text + "]";
}

// Checks one tensor's shape, buffer index and buffer size. A Float32 tensor of shape [1,224,224,3]
// has 150,528 elements, so a filled buffer must hold exactly 602,112 bytes. An empty shape counts
// as one element.
Status ValidateTensor(const Model& model, const Tensor& tensor) {
    std::uint64_t elements = 1;
    for (std::size_t d = 0; d < tensor.shape.size(); ++d) {
        if (tensor.shape[d] < 0)
            return Status::Error("shape " + ShapeText(tensor.shape) + ": dimension " +
                                 std::to_string(d) + " is negative");
        // Cannot overflow: the running product is at most 2^30 before each step and a dimension is
        // below 2^31, so the result stays under 2^61. After a zero dimension the product stays 0,
        // but later dimensions are still tested for being negative.
        elements *= static_cast<std::uint64_t>(tensor.shape[d]);
        if (elements > ModelReader::kMaxTensorBytes)
            return Status::Error("shape " + ShapeText(tensor.shape) + " is too large");
    }
    if (tensor.buffer >= model.buffers.size())
        return Status::Error("buffer " + std::to_string(tensor.buffer) + " is out of range (" +
                             std::to_string(model.buffers.size()) + " buffers)");
    // 0 for types without a fixed element size, which turns off both the byte limit and the size
    // comparison below.
    const std::size_t elementSize = TensorTypeSize(tensor.type);
    // Empty data means the tensor has no stored contents, so there is nothing to compare with the
    // shape.
    const auto& data = model.buffers[tensor.buffer].data;
    // Needed besides the limit in the loop, which counts elements: 2^29 Float32 elements pass
    // there but take 2^31 bytes, over the 2^30 limit.
    if (elements * elementSize > ModelReader::kMaxTensorBytes)
        return Status::Error("shape " + ShapeText(tensor.shape) + " is too large");
    // A sparse tensor's buffer holds only its stored values; the densifier checks that count.
    if (!data.empty() && !tensor.sparsity && elementSize != 0 &&
        data.size() != elements * elementSize)
        return Status::Error("buffer " + std::to_string(tensor.buffer) + " holds " +
                             std::to_string(data.size()) + " bytes, but shape " +
                             ShapeText(tensor.shape) + " of " + TensorTypeName(tensor.type) +
                             " needs " + std::to_string(elements * elementSize));
    return Status::Ok();
}

// Checks that every entry of an index list names an existing tensor. `what` and the position in
// the list go into the error; an empty list passes.
Status CheckTensorList(const std::vector<std::int32_t>& list, std::size_t tensorCount,
                       bool allowOptional, const char* what) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t index = list[i];
        // -1 is let through only where the caller allows omitted entries, which Validate does for
        // operator inputs alone.
        if (index == -1 && allowOptional)
            continue;
        // The sign is tested first, so the cast to an unsigned type never sees a negative index.
        if (index < 0 || static_cast<std::size_t>(index) >= tensorCount)
            return Status::Error(std::string(what) + " " + std::to_string(i) + ": tensor " +
                                 std::to_string(index) + " is out of range (" +
                                 std::to_string(tensorCount) + " tensors)");
    }
    return Status::Ok();
}

}  // namespace

// A model is returned only after both passes succeed, so callers can use its tensor, buffer and
// operator code indices without checking them again, apart from -1 among operator inputs.
Result<Model> ModelReader::Read(std::span<const std::uint8_t> bytes) {
    auto model = Reader(bytes).ReadModel();
    if (!model.IsOk())
        return model.GetStatus().WithContext("model");
    const Status valid = Validate(*model);
    if (!valid.IsOk())
        return valid.WithContext("model");
    return model;
}

// Needs the complete model, since tensors refer to buffers and operators to operator codes held at
// the top level. It stops at the first fault and changes nothing. A model must have at least one
// subgraph, though a subgraph may be empty.
Status ModelReader::Validate(const Model& model) {
    if (model.subgraphs.empty())
        return Status::Error("no subgraphs");
    for (std::size_t s = 0; s < model.subgraphs.size(); ++s) {
        const SubGraph& subgraph = model.subgraphs[s];
        const std::string where = "subgraph " + std::to_string(s);
        const std::size_t count = subgraph.tensors.size();
        for (std::size_t t = 0; t < count; ++t) {
            const Status status = ValidateTensor(model, subgraph.tensors[t]);
            if (!status.IsOk())
                return status.WithContext(where + ": tensor " + std::to_string(t) +
                                          Quote(subgraph.tensors[t].name));
        }
        // Context is attached before SPROUT_TRY tests the result, so this relies on WithContext
        // leaving an OK status OK.
        SPROUT_TRY(CheckTensorList(subgraph.inputs, count, false, "input").WithContext(where));
        SPROUT_TRY(CheckTensorList(subgraph.outputs, count, false, "output").WithContext(where));
        for (std::size_t o = 0; o < subgraph.operators.size(); ++o) {
            const Operator& op = subgraph.operators[o];
            const std::string node = where + ": operator " + std::to_string(o);
            // Must come before the name is built below, which indexes operatorCodes with this
            // value.
            if (op.opcodeIndex >= model.operatorCodes.size())
                return Status::Error(node + ": opcode_index " + std::to_string(op.opcodeIndex) +
                                     " is out of range (" +
                                     std::to_string(model.operatorCodes.size()) +
                                     " operator codes)");
            const std::string named =
                node + " (" + BuiltinOperatorName(model.operatorCodes[op.opcodeIndex].builtinCode) +
                ")";
            // Operator inputs may be -1 for an omitted optional input; outputs must name a real
            // tensor.
            SPROUT_TRY(CheckTensorList(op.inputs, count, true, "input").WithContext(named));
            SPROUT_TRY(CheckTensorList(op.outputs, count, false, "output").WithContext(named));
        }
    }
    return Status::Ok();
}

}  // namespace tflite
