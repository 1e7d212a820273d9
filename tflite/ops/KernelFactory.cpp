/*
 * Validates an operator's parameters, shapes and constant tensors, then builds the kernel that
 * will run it. The usual path is to check that the inputs are non-empty, have OutputShapes.cpp
 * compute the output shape, compare it with the one the caller passed, and then pick an
 * implementation. The order matters, because later steps read dimensions and unwrap results that
 * earlier checks have established. RESIZE_BILINEAR, RESHAPE and LOGISTIC have no computed shape
 * and compare output with input directly. The backend fixed in the constructor chooses between
 * XNNPACK and reference classes, apart from a few cases that take the reference kernel on both.
 */
#include "tflite/ops/KernelFactory.h"

#include <string>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/reference/Add.h"
#include "tflite/ops/reference/Concatenation.h"
#include "tflite/ops/reference/Conv2D.h"
#include "tflite/ops/reference/DepthToSpace.h"
#include "tflite/ops/reference/DepthwiseConv2D.h"
#include "tflite/ops/reference/Logistic.h"
#include "tflite/ops/reference/MaxPool2D.h"
#include "tflite/ops/reference/Pad.h"
#include "tflite/ops/reference/Reshape.h"
#include "tflite/ops/reference/ResizeBilinear.h"
#include "tflite/ops/xnnpack/Add.h"
#include "tflite/ops/xnnpack/Conv2D.h"
#include "tflite/ops/xnnpack/DepthToSpace.h"
#include "tflite/ops/xnnpack/DepthwiseConv2D.h"
#include "tflite/ops/xnnpack/Logistic.h"
#include "tflite/ops/xnnpack/MaxPool2D.h"
#include "tflite/ops/xnnpack/Pad.h"
#include "tflite/ops/xnnpack/ResizeBilinear.h"

namespace tflite::ops {
namespace {

Status Fail(const char* op, const std::string& what) {
    return Status::Error(std::string(op) + ": " + what);
}

// Reduces a computed-shape Result to its Status, so it goes through the same early-return check as
// the plain Status helpers while the Shape stays in the caller's variable for CheckOutput.
template <class T>
Status StatusOf(const Result<T>& result) {
    return result.GetStatus();
}

// Must accept no activation that RangeOf does not map: RangeOf returns an unbounded range for
// anything but Relu6, so a Relu let through here would run with no clamp at all.
Status CheckActivation(const char* op, Activation activation) {
    if (activation == Activation::None || activation == Activation::Relu6)
        return Status::Ok();
    return Fail(op, std::string("fused activation ") + ToString(activation) +
                        " is not supported (only NONE and RELU6)");
}

// Every tensor must be valid and hold at least one element: XNNPACK refuses empty ones.
Status CheckTensor(const char* op, const char* what, const Shape& shape) {
    // Validity is tested first, so the element count is taken from a valid shape.
    if (!shape.IsValid())
        return Fail(op, std::string(what) + " has an invalid shape");
    if (shape.NumElements() == 0) {
        return Fail(op, std::string(what) + " " + shape.ToString() + " is empty");
    }
    return Status::Ok();
}

// Demands exact equality, rank included: a computed [1,4,4,16] does not match a declared [4,4,16],
// although both hold 256 elements. Kernels size their writes from the inputs and window, so this
// is what ties them to the caller's output buffer.
Status CheckOutput(const char* op, const Shape& expected, const Shape& output) {
    if (expected == output)
        return Status::Ok();
    return Fail(
        op, "output " + output.ToString() + " does not match the computed " + expected.ToString());
}

// Compares the span's length with the shape's element count, so a kernel that indexes the data by
// shape stays inside the buffer: a [16,3,3,4] filter needs exactly 576 values.
Status CheckData(const char* op, const char* what, const ConstTensor& tensor) {
    if (static_cast<std::int64_t>(tensor.data.size()) == tensor.shape.NumElements()) {
        return Status::Ok();
    }
    return Fail(op, std::string(what) + " " + tensor.shape.ToString() + " has " +
                        std::to_string(tensor.data.size()) + " values, expected " +
                        std::to_string(tensor.shape.NumElements()));
}

// Bias: absent (rank 0, no data) or [channels] with its data.
Status CheckBias(const char* op, const ConstTensor& bias, int channels) {
    // Both conditions are needed for "absent". A rank-0 shape that does carry data falls through
    // and is refused by the shape comparison below.
    if (bias.shape.Rank() == 0 && bias.data.empty())
        return Status::Ok();
    if (!(bias.shape == Shape{channels})) {
        return Fail(
            op, "bias " + bias.shape.ToString() + " must be [" + std::to_string(channels) + "]");
    }
    return CheckData(op, "bias", bias);
}

// The parameter type converts a unique_ptr to a concrete kernel into unique_ptr<Kernel>, which
// KernelResult holds, so callers can pass make_unique of any kernel class directly. Ownership
// moves into the result.
KernelResult Made(std::unique_ptr<Kernel> kernel) {
    return KernelResult(std::move(kernel));
}

}  // namespace

// The pool is handed on to the XNNPACK kernels; the reference kernels are built without it.
KernelFactory::KernelFactory(Backend backend, pthreadpool_t threadpool)
    : backend_(backend), threadpool_(threadpool) {}

KernelResult KernelFactory::Conv2D(const Conv2DParams& params, const Shape& input,
                                   const ConstTensor& filter, const ConstTensor& bias,
                                   const Shape& output) const {
    const char* op = "CONV_2D";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    SPROUT_OPS_TRY(CheckTensor(op, "filter", filter.shape));
    SPROUT_OPS_TRY(CheckActivation(op, params.activation));
    // Also establishes that input and filter have rank 4 and that the window parameters are valid,
    // which the Dim calls and the second ResolveWindow below depend on.
    const auto expected = Conv2DOutputShape(params, input, filter.shape);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    SPROUT_OPS_TRY(CheckData(op, "filter", filter));
    // The filter is OHWI, so dimension 0 is the number of output channels and hence the bias
    // length.
    SPROUT_OPS_TRY(CheckBias(op, bias, filter.shape.Dim(0)));
    // Value() is used below without a check because Conv2DOutputShape has already resolved a
    // window from these same arguments and failed if that was impossible. Keep the two argument
    // lists identical; if they drift apart, the unwrapping loses its guarantee and the padding may
    // no longer fit the checked output shape.
    const auto window = ResolveWindow(params.padding, input.Dim(1), input.Dim(2),
                                      filter.shape.Dim(1), filter.shape.Dim(2), params.strideH,
                                      params.strideW, params.dilationH, params.dilationW);
    const ActivationRange range = RangeOf(params.activation);
    if (backend_ == Backend::Xnnpack) {
        return xnnpack::Conv2D::Create(window.Value(), input.Dim(0), input.Dim(3),
                                       filter.shape.Dim(0), filter, bias, range, threadpool_);
    }
    return Made(std::make_unique<reference::Conv2D>(window.Value(), input.Dim(0), input.Dim(3),
                                                    filter.shape.Dim(0), filter, bias, range));
}

KernelResult KernelFactory::DepthwiseConv2D(const DepthwiseConv2DParams& params, const Shape& input,
                                            const ConstTensor& filter, const ConstTensor& bias,
                                            const Shape& output) const {
    const char* op = "DEPTHWISE_CONV_2D";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    SPROUT_OPS_TRY(CheckTensor(op, "filter", filter.shape));
    SPROUT_OPS_TRY(CheckActivation(op, params.activation));
    const auto expected = DepthwiseConv2DOutputShape(params, input, filter.shape);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    SPROUT_OPS_TRY(CheckData(op, "filter", filter));
    // A depthwise filter keeps its output channels in the last dimension, not the first: 4 input
    // channels with multiplier 2 give a [1,H,W,8] filter and a bias of [8].
    SPROUT_OPS_TRY(CheckBias(op, bias, filter.shape.Dim(3)));
    // As in Conv2D, the shape function has already accepted this exact window, so Value() cannot
    // fail here.
    const auto window = ResolveWindow(params.padding, input.Dim(1), input.Dim(2),
                                      filter.shape.Dim(1), filter.shape.Dim(2), params.strideH,
                                      params.strideW, params.dilationH, params.dilationW);
    const ActivationRange range = RangeOf(params.activation);
    if (backend_ == Backend::Xnnpack) {
        return xnnpack::DepthwiseConv2D::Create(window.Value(), input.Dim(0), input.Dim(3),
                                                params.depthMultiplier, filter, bias, range,
                                                threadpool_);
    }
    return Made(std::make_unique<reference::DepthwiseConv2D>(
        window.Value(), input.Dim(0), input.Dim(3), params.depthMultiplier, filter, bias, range));
}

KernelResult KernelFactory::Add(const AddParams& params, const Shape& input1, const Shape& input2,
                                const Shape& output) const {
    const char* op = "ADD";
    SPROUT_OPS_TRY(CheckTensor(op, "input 0", input1));
    SPROUT_OPS_TRY(CheckTensor(op, "input 1", input2));
    SPROUT_OPS_TRY(CheckActivation(op, params.activation));
    // The inputs may differ in shape: [1,8,8,4] and [4] broadcast to [1,8,8,4]. The output must
    // have the full broadcast shape, even when neither input has it alone.
    const auto expected = AddOutputShape(input1, input2);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    const ActivationRange range = RangeOf(params.activation);
    if (backend_ == Backend::Xnnpack) {
        return xnnpack::Add::Create(input1, input2, range, threadpool_);
    }
    return Made(std::make_unique<reference::Add>(input1, input2, output, range));
}

KernelResult KernelFactory::Pad(const PadParams& params, const Shape& input,
                                const Shape& output) const {
    const char* op = "PAD";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    // Refuses a pair count other than the input's rank and any negative amount, so both kernels
    // below can take one non-negative pair per dimension for granted.
    const auto expected = PadOutputShape(params, input);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    if (backend_ == Backend::Xnnpack)
        return xnnpack::Pad::Create(params, input, threadpool_);
    return Made(std::make_unique<reference::Pad>(params, input, output));
}

KernelResult KernelFactory::MaxPool2D(const Pool2DParams& params, const Shape& input,
                                      const Shape& output) const {
    const char* op = "MAX_POOL_2D";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    SPROUT_OPS_TRY(CheckActivation(op, params.activation));
    const auto expected = MaxPool2DOutputShape(params, input);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    // Pooling has no dilation, hence the two trailing ones. They match the call inside
    // MaxPool2DOutputShape, which has already proved that this window resolves. It has also
    // rejected filter sizes below 1, so the product tested below is at least 1 and equals 1 just
    // for a 1x1 window.
    const auto window = ResolveWindow(params.padding, input.Dim(1), input.Dim(2), params.filterH,
                                      params.filterW, params.strideH, params.strideW, 1, 1);
    const ActivationRange range = RangeOf(params.activation);
    // XNNPACK refuses a 1x1 window (a strided copy); the reference kernel does it.
    if (backend_ == Backend::Xnnpack && params.filterH * params.filterW > 1) {
        return xnnpack::MaxPool2D::Create(window.Value(), input.Dim(0), input.Dim(3), range,
                                          threadpool_);
    }
    return Made(
        std::make_unique<reference::MaxPool2D>(window.Value(), input.Dim(0), input.Dim(3), range));
}

KernelResult KernelFactory::ResizeBilinear(const ResizeBilinearParams& params, const Shape& input,
                                           const Shape& output) const {
    const char* op = "RESIZE_BILINEAR";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    // The output size is a free choice of the model and is not derived from the input, so the
    // output gets its own check here; an H or W of 0 stops at this point.
    SPROUT_OPS_TRY(CheckTensor(op, "output", output));
    // Rank has to be settled before the next test reads dimensions 0 and 3.
    if (input.Rank() != 4)
        return Fail(op, "input " + input.ToString() + " must be NHWC (rank 4)");
    // Resizing touches H and W alone, so batch and channels must carry over: [1,8,8,4] may become
    // [1,16,16,4] but not [1,16,16,8].
    if (output.Rank() != 4 || output.Dim(0) != input.Dim(0) || output.Dim(3) != input.Dim(3)) {
        return Fail(op, "output " + output.ToString() + " must be [" +
                            std::to_string(input.Dim(0)) + ",H,W," + std::to_string(input.Dim(3)) +
                            "]");
    }
    // The two flags select different mappings from output pixels to source coordinates, so no
    // single mapping satisfies both.
    if (params.alignCorners && params.halfPixelCenters) {
        return Fail(op, "align_corners and half_pixel_centers cannot both be set");
    }
    if (backend_ == Backend::Xnnpack) {
        return xnnpack::ResizeBilinear::Create(params, input, output, threadpool_);
    }
    return Made(std::make_unique<reference::ResizeBilinear>(params, input, output));
}

KernelResult KernelFactory::DepthToSpace(const DepthToSpaceParams& params, const Shape& input,
                                         const Shape& output) const {
    const char* op = "DEPTH_TO_SPACE";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    // Guarantees a block size of at least 1 and a channel count divisible by its square, so the
    // kernels can split channels into blocks with no remainder.
    const auto expected = DepthToSpaceOutputShape(params, input);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    // XNNPACK wants a block of 2 or more; block 1 is a copy on the reference kernel.
    if (backend_ == Backend::Xnnpack && params.blockSize > 1) {
        return xnnpack::DepthToSpace::Create(params.blockSize, input, threadpool_);
    }
    return Made(std::make_unique<reference::DepthToSpace>(params.blockSize, input));
}

KernelResult KernelFactory::Reshape(const Shape& input, const Shape& output) const {
    const char* op = "RESHAPE";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    SPROUT_OPS_TRY(CheckTensor(op, "output", output));
    // Shapes may differ freely as long as the totals agree, as with [1,4,4,3] and [1,48]. The
    // kernel is then given the count alone, since the layout in memory does not change.
    if (input.NumElements() != output.NumElements()) {
        return Fail(op, "output " + output.ToString() + " has " +
                            std::to_string(output.NumElements()) + " elements, input " +
                            input.ToString() + " has " + std::to_string(input.NumElements()));
    }
    // A copy on every backend: XNNPACK has nothing faster for it.
    return Made(std::make_unique<reference::Reshape>(input.NumElements()));
}

KernelResult KernelFactory::Concatenation(const ConcatenationParams& params,
                                          std::span<const Shape> inputs,
                                          const Shape& output) const {
    const char* op = "CONCATENATION";
    // An empty list passes this loop untouched and is refused by ConcatenationOutputShape. The
    // index goes into the label so that the message tells which input is at fault.
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::string what = "input " + std::to_string(k);
        SPROUT_OPS_TRY(CheckTensor(op, what.c_str(), inputs[k]));
    }
    SPROUT_OPS_TRY(CheckActivation(op, params.activation));
    const auto expected = ConcatenationOutputShape(params, inputs);
    SPROUT_OPS_TRY(StatusOf(expected));
    SPROUT_OPS_TRY(CheckOutput(op, expected.Value(), output));
    // The kernel takes a non-negative axis. The output has by now been matched to the computed
    // shape, so its rank is that of the inputs and the axis is known to be in range: -1 at rank 4
    // becomes 3.
    const int axis = params.axis < 0 ? params.axis + output.Rank() : params.axis;
    // Plain C++ on every backend: this XNNPACK has concatenation only in its subgraph API.
    return Made(
        std::make_unique<reference::Concatenation>(axis, inputs, RangeOf(params.activation)));
}

KernelResult KernelFactory::Logistic(const Shape& input, const Shape& output) const {
    const char* op = "LOGISTIC";
    SPROUT_OPS_TRY(CheckTensor(op, "input", input));
    // An element-wise operator keeps its shape, so the input itself serves as the expected output.
    SPROUT_OPS_TRY(CheckOutput(op, input, output));
    if (backend_ == Backend::Xnnpack)
        return xnnpack::Logistic::Create(input, threadpool_);
    return Made(std::make_unique<reference::Logistic>(input.NumElements()));
}

}  // namespace tflite::ops
