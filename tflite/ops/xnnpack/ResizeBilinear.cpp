/*
 * Resizes height and width with bilinear sampling through XNNPACK. Create turns the coordinate
 * options into operator flags and stores the input and output sizes, which Run passes on at setup.
 */
#include "tflite/ops/xnnpack/ResizeBilinear.h"

namespace tflite::ops::xnnpack {

KernelResult ResizeBilinear::Create(const ResizeBilinearParams& params, const Shape& input,
                                    const Shape& output, pthreadpool_t threadpool) {
    SPROUT_OPS_TRY(EnsureInitialized());
    std::uint32_t flags = 0;
    // Aligned corners win if both options are set; half-pixel centres leave the flags at 0. Going
    // from 2 to 4 pixels, output pixel 1 samples input position 0.333 with aligned corners, 0.25
    // with half-pixel centres and 0.5 in legacy mode.
    if (params.alignCorners) {
        flags = XNN_FLAG_ALIGN_CORNERS;
    } else if (!params.halfPixelCenters) {
        flags = XNN_FLAG_TENSORFLOW_LEGACY_MODE;
    }
    // Resizing leaves the channel count unchanged, so the input's count also serves as the output
    // pixel stride.
    const auto channels = static_cast<std::size_t>(input.Dim(3));
    xnn_operator_t raw = nullptr;
    SPROUT_OPS_TRY(
        Check(xnn_create_resize_bilinear2d_nhwc_f32(channels, channels, channels, flags, &raw),
              "RESIZE_BILINEAR", "xnn_create_resize_bilinear2d_nhwc_f32"));
    std::unique_ptr<ResizeBilinear> kernel(new ResizeBilinear(XnnOperator(raw), threadpool));
    kernel->batch_ = static_cast<std::size_t>(input.Dim(0));
    kernel->inH_ = static_cast<std::size_t>(input.Dim(1));
    kernel->inW_ = static_cast<std::size_t>(input.Dim(2));
    // Only height and width are read from the output shape; batch and channels come from the
    // input.
    kernel->outH_ = static_cast<std::size_t>(output.Dim(1));
    kernel->outW_ = static_cast<std::size_t>(output.Dim(2));
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status ResizeBilinear::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("RESIZE_BILINEAR: expects 1 input");
    if (op_.NeedsSetup(inputs[0], nullptr, output)) {
        SPROUT_OPS_TRY(
            Check(xnn_setup_resize_bilinear2d_nhwc_f32(op_.Get(), batch_, inH_, inW_, outH_, outW_,
                                                       inputs[0], output, threadpool_),
                  "RESIZE_BILINEAR", "xnn_setup_resize_bilinear2d_nhwc_f32"));
        op_.MarkSetUp(inputs[0], nullptr, output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "RESIZE_BILINEAR", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
