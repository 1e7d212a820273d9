/*
 * Takes the maximum over a sliding window through XNNPACK. Create puts the window and the
 * activation clamp into the operator and keeps the input extent, which Run passes on at setup
 * before executing.
 */
#include "tflite/ops/xnnpack/MaxPool2D.h"

namespace tflite::ops::xnnpack {

KernelResult MaxPool2D::Create(const Window2D& w, int batch, int channels, ActivationRange range,
                               pthreadpool_t threadpool) {
    SPROUT_OPS_TRY(EnsureInitialized());
    xnn_operator_t raw = nullptr;
    // The two literal 1s are the dilation, so the window covers adjacent pixels. The three channel
    // arguments are the count and the input and output pixel strides, equal because pixels are
    // densely packed.
    SPROUT_OPS_TRY(Check(
        xnn_create_max_pooling2d_nhwc_f32(w.padTop, w.padRight, w.padBottom, w.padLeft, w.kernelH,
                                          w.kernelW, w.strideH, w.strideW, 1, 1, channels, channels,
                                          channels, range.min, range.max, 0, &raw),
        "MAX_POOL_2D", "xnn_create_max_pooling2d_nhwc_f32"));
    std::unique_ptr<MaxPool2D> kernel(new MaxPool2D(XnnOperator(raw), threadpool));
    kernel->batch_ = static_cast<std::size_t>(batch);
    kernel->inH_ = static_cast<std::size_t>(w.inH);
    kernel->inW_ = static_cast<std::size_t>(w.inW);
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status MaxPool2D::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("MAX_POOL_2D: expects 1 input");
    // Buffers are compared by address: new data in the same buffer needs no setup, while a moved
    // buffer does.
    if (op_.NeedsSetup(inputs[0], nullptr, output)) {
        SPROUT_OPS_TRY(Check(xnn_setup_max_pooling2d_nhwc_f32(op_.Get(), batch_, inH_, inW_,
                                                              inputs[0], output, threadpool_),
                             "MAX_POOL_2D", "xnn_setup_max_pooling2d_nhwc_f32"));
        op_.MarkSetUp(inputs[0], nullptr, output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "MAX_POOL_2D", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
