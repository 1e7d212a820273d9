// Parameters of the operators the pose models use, as the model file states them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tflite/ops/Shape.h"

namespace tflite::ops {

enum class Padding { Same, Valid };

// The model format's full set, so that an unsupported one reaches the kernel and is refused there
// with the op's name; the kernels accept None and Relu6 only.
enum class Activation { None, Relu, ReluN1To1, Relu6, Tanh, SignBit };

const char* ToString(Padding padding);
const char* ToString(Activation activation);

// A constant tensor handed over at creation; the kernel copies or packs it, so the caller's
// buffer may go away afterwards. Empty data with a rank-0 shape means "absent" (bias only).
struct ConstTensor {
    Shape shape;
    std::span<const float> data;
};

struct Conv2DParams {  // filter OHWI, bias [O]
    Padding padding = Padding::Valid;
    int strideH = 1;
    int strideW = 1;
    int dilationH = 1;
    int dilationW = 1;
    Activation activation = Activation::None;
};

struct DepthwiseConv2DParams {  // filter [1, H, W, C * depthMultiplier], bias [C * depthMultiplier]
    Padding padding = Padding::Valid;
    int strideH = 1;
    int strideW = 1;
    int dilationH = 1;
    int dilationW = 1;
    int depthMultiplier = 1;
    Activation activation = Activation::None;
};

struct Pool2DParams {
    Padding padding = Padding::Valid;
    int strideH = 1;
    int strideW = 1;
    int filterH = 1;
    int filterW = 1;
    Activation activation = Activation::None;
};

struct AddParams {  // same shapes, or numpy-style broadcasting
    Activation activation = Activation::None;
};

struct PadParams {  // constant zero padding; one {before, after} pair per input dimension
    std::vector<std::array<std::int32_t, 2>> paddings;
};

struct ResizeBilinearParams {  // the output size is the output shape's H and W
    bool alignCorners = false;
    bool halfPixelCenters = false;
};

struct DepthToSpaceParams {
    int blockSize = 2;
};

struct ConcatenationParams {
    int axis = 0;  // negative counts from the end
    Activation activation = Activation::None;
};

}  // namespace tflite::ops
