/*
 * Gives fixed names to the padding, activation and backend enums; KernelFactory.cpp puts the
 * activation's name into its refusals.
 */
#include "tflite/ops/OpParams.h"

#include "tflite/ops/Kernel.h"

namespace tflite::ops {

const char* ToString(Padding padding) {
    return padding == Padding::Same ? "SAME" : "VALID";
}

const char* ToString(Activation activation) {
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
    // Reached by a value outside the enumerators, such as one cast from an integer; the caller
    // still gets a printable string.
    return "unknown";
}

const char* ToString(Backend backend) {
    return backend == Backend::Reference ? "Reference" : "Xnnpack";
}

}  // namespace tflite::ops
