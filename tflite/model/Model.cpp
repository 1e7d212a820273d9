/*
 * Maps the model's enumerations to display names and tensor types to element sizes. Each function
 * is a stateless switch with a fallback after it, so a value without a case still gets a defined
 * answer.
 */
#include "tflite/model/Model.h"

namespace tflite {

// The returned names are string literals, so callers may keep the pointer and must not free it.
const char* TensorTypeName(TensorType type) {
    switch (type) {
        case TensorType::Float32:
            return "FLOAT32";
        case TensorType::Float16:
            return "FLOAT16";
        case TensorType::Int32:
            return "INT32";
        case TensorType::UInt8:
            return "UINT8";
        case TensorType::Int64:
            return "INT64";
        case TensorType::String:
            return "STRING";
        case TensorType::Bool:
            return "BOOL";
        case TensorType::Int16:
            return "INT16";
        case TensorType::Complex64:
            return "COMPLEX64";
        case TensorType::Int8:
            return "INT8";
        case TensorType::Float64:
            return "FLOAT64";
        case TensorType::Complex128:
            return "COMPLEX128";
        case TensorType::UInt64:
            return "UINT64";
        case TensorType::Resource:
            return "RESOURCE";
        case TensorType::Variant:
            return "VARIANT";
        case TensorType::UInt32:
            return "UINT32";
        case TensorType::UInt16:
            return "UINT16";
        case TensorType::Int4:
            return "INT4";
    }
    // Reached for a value that matches no enumerator, such as one cast from an unknown number.
    // With no default label in the switch, compilers can warn when a new enumerator lacks a case.
    return "UNKNOWN";
}

// Gives the bytes per element, or 0 where an element has no fixed whole number of bytes. Callers
// must handle 0 before dividing by the result; Expansion::Check, for instance, rejects an element
// size of 0.
std::size_t TensorTypeSize(TensorType type) {
    switch (type) {
        case TensorType::Float32:
            return 4;
        case TensorType::Float16:
            return 2;
        case TensorType::Int32:
            return 4;
        case TensorType::UInt8:
            return 1;
        case TensorType::Int64:
            return 8;
        case TensorType::Bool:
            return 1;
        case TensorType::Int16:
            return 2;
        case TensorType::Complex64:
            // A complex element counts both parts: two 4-byte floats here, and two 8-byte ones for
            // Complex128.
            return 8;
        case TensorType::Int8:
            return 1;
        case TensorType::Float64:
            return 8;
        case TensorType::Complex128:
            return 16;
        case TensorType::UInt64:
            return 8;
        case TensorType::UInt32:
            return 4;
        case TensorType::UInt16:
            return 2;
        case TensorType::String:
        case TensorType::Resource:
        case TensorType::Variant:
        // A 4-bit element is half a byte, which a whole-byte size cannot express, so it shares the
        // 0 of the types without a fixed size.
        case TensorType::Int4:
            return 0;
    }
    // An unknown type gives the same 0, so callers cannot tell it from a known type without a
    // size.
    return 0;
}

// Takes the raw code rather than the enumeration, so operators without a case can still be named
// in messages. It returns a std::string because the fallback name is built at run time, unlike the
// literals of the other name functions.
std::string BuiltinOperatorName(std::int32_t code) {
    switch (static_cast<BuiltinOperator>(code)) {
        case BuiltinOperator::Add:
            return "ADD";
        case BuiltinOperator::AveragePool2D:
            return "AVERAGE_POOL_2D";
        case BuiltinOperator::Concatenation:
            return "CONCATENATION";
        case BuiltinOperator::Conv2D:
            return "CONV_2D";
        case BuiltinOperator::DepthwiseConv2D:
            return "DEPTHWISE_CONV_2D";
        case BuiltinOperator::DepthToSpace:
            return "DEPTH_TO_SPACE";
        case BuiltinOperator::Dequantize:
            return "DEQUANTIZE";
        case BuiltinOperator::FullyConnected:
            return "FULLY_CONNECTED";
        case BuiltinOperator::Logistic:
            return "LOGISTIC";
        case BuiltinOperator::MaxPool2D:
            return "MAX_POOL_2D";
        case BuiltinOperator::Mul:
            return "MUL";
        case BuiltinOperator::Relu:
            return "RELU";
        case BuiltinOperator::Relu6:
            return "RELU6";
        case BuiltinOperator::Reshape:
            return "RESHAPE";
        case BuiltinOperator::ResizeBilinear:
            return "RESIZE_BILINEAR";
        case BuiltinOperator::Softmax:
            return "SOFTMAX";
        case BuiltinOperator::Tanh:
            return "TANH";
        case BuiltinOperator::Custom:
            return "CUSTOM";
        case BuiltinOperator::Pad:
            return "PAD";
        case BuiltinOperator::Transpose:
            return "TRANSPOSE";
        case BuiltinOperator::Mean:
            return "MEAN";
        case BuiltinOperator::Sub:
            return "SUB";
        case BuiltinOperator::PRelu:
            return "PRELU";
        case BuiltinOperator::HardSwish:
            return "HARD_SWISH";
        case BuiltinOperator::Densify:
            return "DENSIFY";
    }
    // Keeps the number visible: if 500 has no case, the result is BUILTIN_500.
    return "BUILTIN_" + std::to_string(code);
}

// Names the activation fused into an operator's result. As in TensorTypeName, the result is a
// literal with static lifetime.
const char* ActivationName(Activation activation) {
    switch (activation) {
        case Activation::None:
            return "NONE";
        case Activation::Relu:
            return "RELU";
        case Activation::ReluN1To1:
            return "RELU_N1_TO_1";
        case Activation::Relu6:
            return "RELU6";
        case Activation::Tanh:
            return "TANH";
        case Activation::SignBit:
            return "SIGN_BIT";
    }
    // Unlike BuiltinOperatorName, this fallback drops the number, so a caller that needs it must
    // report the value itself.
    return "UNKNOWN";
}

}  // namespace tflite
