// A .tflite model as plain values, read by ModelReader. Everything is copied out of the file
// except buffer contents: Buffer::data borrows the model bytes, so a Model is valid only while
// the bytes it was read from are alive and unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tflite {

enum class TensorType : std::int8_t {
    Float32 = 0,
    Float16 = 1,
    Int32 = 2,
    UInt8 = 3,
    Int64 = 4,
    String = 5,
    Bool = 6,
    Int16 = 7,
    Complex64 = 8,
    Int8 = 9,
    Float64 = 10,
    Complex128 = 11,
    UInt64 = 12,
    Resource = 13,
    Variant = 14,
    UInt32 = 15,
    UInt16 = 16,
    Int4 = 17,
};
const char* TensorTypeName(TensorType type);
// Bytes per element; 0 for types without a fixed size (string, resource, variant, int4).
std::size_t TensorTypeSize(TensorType type);

// The builtin operator codes that Sprout names; other codes are kept as their number.
enum class BuiltinOperator : std::int32_t {
    Add = 0,
    AveragePool2D = 1,
    Concatenation = 2,
    Conv2D = 3,
    DepthwiseConv2D = 4,
    DepthToSpace = 5,
    Dequantize = 6,
    FullyConnected = 9,
    Logistic = 14,
    MaxPool2D = 17,
    Mul = 18,
    Relu = 19,
    Relu6 = 21,
    Reshape = 22,
    ResizeBilinear = 23,
    Softmax = 25,
    Tanh = 28,
    Custom = 32,
    Pad = 34,
    Transpose = 39,
    Mean = 40,
    Sub = 41,
    PRelu = 54,
    HardSwish = 117,
    Densify = 124,
};
// "CONV_2D", or "BUILTIN_<n>" for a code Sprout does not name.
std::string BuiltinOperatorName(std::int32_t code);

enum class Padding : std::int8_t { Same = 0, Valid = 1 };
enum class Activation : std::int8_t {
    None = 0,
    Relu = 1,
    ReluN1To1 = 2,
    Relu6 = 3,
    Tanh = 4,
    SignBit = 5,
};
const char* ActivationName(Activation activation);

struct Conv2DOptions {
    Padding padding = Padding::Same;
    std::int32_t strideW = 0;
    std::int32_t strideH = 0;
    Activation activation = Activation::None;
    std::int32_t dilationW = 1;
    std::int32_t dilationH = 1;
};
struct DepthwiseConv2DOptions {
    Padding padding = Padding::Same;
    std::int32_t strideW = 0;
    std::int32_t strideH = 0;
    std::int32_t depthMultiplier = 0;
    Activation activation = Activation::None;
    std::int32_t dilationW = 1;
    std::int32_t dilationH = 1;
};
struct Pool2DOptions {
    Padding padding = Padding::Same;
    std::int32_t strideW = 0;
    std::int32_t strideH = 0;
    std::int32_t filterW = 0;
    std::int32_t filterH = 0;
    Activation activation = Activation::None;
};
struct AddOptions {
    Activation activation = Activation::None;
};
struct MulOptions {
    Activation activation = Activation::None;
};
struct SubOptions {
    Activation activation = Activation::None;
};
struct ConcatenationOptions {
    std::int32_t axis = 0;
    Activation activation = Activation::None;
};
struct ResizeBilinearOptions {
    bool alignCorners = false;
    bool halfPixelCenters = false;
};
struct ReshapeOptions {
    std::vector<std::int32_t> newShape;
};
struct DepthToSpaceOptions {
    std::int32_t blockSize = 0;
};
struct PadOptions {};
struct DequantizeOptions {};
struct DensifyOptions {};

// The BuiltinOptions union's type numbers (schema order) for the tables Sprout reads.
enum class OptionsType : std::uint8_t {
    None = 0,
    Conv2D = 1,
    DepthwiseConv2D = 2,
    Pool2D = 5,
    Concatenation = 10,
    Add = 11,
    ResizeBilinear = 15,
    Reshape = 17,
    Mul = 21,
    Pad = 22,
    Sub = 28,
    Dequantize = 38,
    DepthToSpace = 94,
    Densify = 99,
};

// std::monostate: no options, or options of a type Sprout does not read (see Operator).
using BuiltinOptions =
    std::variant<std::monostate, Conv2DOptions, DepthwiseConv2DOptions, Pool2DOptions, AddOptions,
                 MulOptions, SubOptions, ConcatenationOptions, ResizeBilinearOptions,
                 ReshapeOptions, DepthToSpaceOptions, PadOptions, DequantizeOptions,
                 DensifyOptions>;

struct Quantization {
    std::vector<float> min;
    std::vector<float> max;
    std::vector<float> scale;
    std::vector<std::int64_t> zeroPoint;
    std::int32_t quantizedDimension = 0;
};

enum class DimensionType : std::int8_t { Dense = 0, SparseCsr = 1 };
// The SparseIndexVector union's type numbers.
enum class IndexVectorType : std::uint8_t { None = 0, Int32 = 1, UInt16 = 2, UInt8 = 3 };

struct DimensionMetadata {
    DimensionType format = DimensionType::Dense;
    std::int32_t denseSize = 0;
    // Widened to int32; the stored index type is kept beside them.
    std::vector<std::int32_t> arraySegments;
    std::vector<std::int32_t> arrayIndices;
    IndexVectorType segmentsType = IndexVectorType::None;
    IndexVectorType indicesType = IndexVectorType::None;
};

struct Sparsity {
    std::vector<std::int32_t> traversalOrder;
    std::vector<std::int32_t> blockMap;
    std::vector<DimensionMetadata> dimMetadata;
};

struct Tensor {
    std::vector<std::int32_t> shape;
    TensorType type = TensorType::Float32;
    std::uint32_t buffer = 0;
    std::string name;
    std::optional<Quantization> quantization;
    bool isVariable = false;
    std::optional<Sparsity> sparsity;
    std::vector<std::int32_t> shapeSignature;
};

struct OperatorCode {
    // The larger of the deprecated int8 field and the int32 field: files written before the
    // int32 field existed carry only the first, newer files carry 127 there for codes above 127.
    std::int32_t builtinCode = 0;
    std::string customCode;
    std::int32_t version = 1;
};

struct Operator {
    std::uint32_t opcodeIndex = 0;
    // -1 marks an optional input that is left out.
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
    std::uint8_t optionsType = 0;  // the union's type number as stored
    BuiltinOptions options;
};

struct SubGraph {
    std::vector<Tensor> tensors;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
    std::vector<Operator> operators;
    std::string name;
};

struct Buffer {
    std::span<const std::uint8_t> data;  // borrowed from the model bytes
};

struct Model {
    std::uint32_t version = 0;
    std::vector<OperatorCode> operatorCodes;
    std::vector<SubGraph> subgraphs;
    std::string description;
    std::vector<Buffer> buffers;
};

}  // namespace tflite
