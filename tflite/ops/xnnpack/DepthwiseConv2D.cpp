/*
 * Runs a depthwise convolution through XNNPACK's general convolution operator. Create fixes the
 * window, weights and clamp in the operator and keeps the input extent. Run supplies that extent
 * with the buffers when setup is due, then executes.
 */
#include "tflite/ops/xnnpack/DepthwiseConv2D.h"

namespace tflite::ops::xnnpack {

KernelResult DepthwiseConv2D::Create(const Window2D& w, int batch, int inChannels,
                                     int depthMultiplier, const ConstTensor& filter,
                                     const ConstTensor& bias, ActivationRange range,
                                     pthreadpool_t threadpool) {
    SPROUT_OPS_TRY(EnsureInitialized());
    xnn_operator_t raw = nullptr;
    // Every input channel yields depthMultiplier outputs, so 32 channels with multiplier 2 give
    // 64. This must equal groups times group_output_channels in the call below.
    const std::size_t outChannels = static_cast<std::size_t>(inChannels) * depthMultiplier;
    // The inChannels and outChannels after the group arguments are pixel strides, here equal to
    // the channel counts because the rows are densely packed. An empty bias tensor becomes a null
    // pointer, which tells XNNPACK that there is no bias.
    SPROUT_OPS_TRY(
        Check(xnn_create_convolution2d_nhwc_f32(
                  w.padTop, w.padRight, w.padBottom, w.padLeft, w.kernelH, w.kernelW, w.strideH,
                  w.strideW, w.dilationH, w.dilationW, /*groups=*/inChannels,
                  /*group_input_channels=*/1, /*group_output_channels=*/depthMultiplier, inChannels,
                  outChannels, filter.data.data(), bias.data.empty() ? nullptr : bias.data.data(),
                  range.min, range.max, XNN_FLAG_DEPTHWISE_CONVOLUTION, &raw),
              "DEPTHWISE_CONV_2D", "xnn_create_convolution2d_nhwc_f32"));
    std::unique_ptr<DepthwiseConv2D> kernel(new DepthwiseConv2D(XnnOperator(raw), threadpool));
    kernel->batch_ = static_cast<std::size_t>(batch);
    kernel->inH_ = static_cast<std::size_t>(w.inH);
    kernel->inW_ = static_cast<std::size_t>(w.inW);
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status DepthwiseConv2D::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("DEPTHWISE_CONV_2D: expects 1 input");
    // A new XnnOperator remembers null buffers, so the first Run with real ones does the setup.
    if (op_.NeedsSetup(inputs[0], nullptr, output)) {
        SPROUT_OPS_TRY(Check(xnn_setup_convolution2d_nhwc_f32(op_.Get(), batch_, inH_, inW_,
                                                              inputs[0], output, threadpool_),
                             "DEPTHWISE_CONV_2D", "xnn_setup_convolution2d_nhwc_f32"));
        op_.MarkSetUp(inputs[0], nullptr, output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "DEPTHWISE_CONV_2D", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
