// Output shapes the operators produce, and the windows of the 2D ones (TFLite's padding rules:
// SAME pads total = max((out - 1) * stride + (k - 1) * dilation + 1 - in, 0), before = total / 2).
#pragma once

#include <span>

#include "tflite/ops/OpParams.h"
#include "tflite/ops/Result.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops {

// A 2D sliding window over an NHWC input, with the padding resolved.
struct Window2D {
    int inH = 0, inW = 0, outH = 0, outW = 0;
    int kernelH = 1, kernelW = 1;
    int strideH = 1, strideW = 1;
    int dilationH = 1, dilationW = 1;
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
};

Result<Window2D> ResolveWindow(Padding padding, int inH, int inW, int kernelH, int kernelW,
                               int strideH, int strideW, int dilationH, int dilationW);

Result<Shape> Conv2DOutputShape(const Conv2DParams& params, const Shape& input,
                                const Shape& filter);
Result<Shape> DepthwiseConv2DOutputShape(const DepthwiseConv2DParams& params, const Shape& input,
                                         const Shape& filter);
Result<Shape> MaxPool2DOutputShape(const Pool2DParams& params, const Shape& input);
Result<Shape> AddOutputShape(const Shape& input1, const Shape& input2);
Result<Shape> PadOutputShape(const PadParams& params, const Shape& input);
Result<Shape> DepthToSpaceOutputShape(const DepthToSpaceParams& params, const Shape& input);
Result<Shape> ConcatenationOutputShape(const ConcatenationParams& params,
                                       std::span<const Shape> inputs);

}  // namespace tflite::ops
