/*
 * Rearranges channel data into height and width through XNNPACK. Create builds the operator and
 * stores the input's batch, height and width. Run hands them to the setup call when a buffer
 * pointer has changed, then executes the operator.
 */
#include "tflite/ops/xnnpack/DepthToSpace.h"

namespace tflite::ops::xnnpack {

KernelResult DepthToSpace::Create(int blockSize, const Shape& input, pthreadpool_t threadpool) {
    SPROUT_OPS_TRY(EnsureInitialized());
    const auto inChannels = static_cast<std::size_t>(input.Dim(3));
    // Each block of blockSize x blockSize output pixels shares one input pixel's channels: 12
    // channels with block 2 give 3. The input channels must be a multiple of the squared block, as
    // the division truncates.
    const std::size_t outChannels = inChannels / (static_cast<std::size_t>(blockSize) * blockSize);
    xnn_operator_t raw = nullptr;
    SPROUT_OPS_TRY(
        Check(xnn_create_depth_to_space_nhwc_x32(outChannels, inChannels, outChannels,
                                                 static_cast<std::uint32_t>(blockSize), 0, &raw),
              "DEPTH_TO_SPACE", "xnn_create_depth_to_space_nhwc_x32"));
    std::unique_ptr<DepthToSpace> kernel(new DepthToSpace(XnnOperator(raw), threadpool));
    kernel->batch_ = static_cast<std::size_t>(input.Dim(0));
    kernel->inH_ = static_cast<std::size_t>(input.Dim(1));
    kernel->inW_ = static_cast<std::size_t>(input.Dim(2));
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status DepthToSpace::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("DEPTH_TO_SPACE: expects 1 input");
    if (op_.NeedsSetup(inputs[0], nullptr, output)) {
        SPROUT_OPS_TRY(Check(xnn_setup_depth_to_space_nhwc_x32(op_.Get(), batch_, inH_, inW_,
                                                               inputs[0], output, threadpool_),
                             "DEPTH_TO_SPACE", "xnn_setup_depth_to_space_nhwc_x32"));
        // Recorded after the setup call succeeds, so a failed setup is tried again on the next
        // Run.
        op_.MarkSetUp(inputs[0], nullptr, output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "DEPTH_TO_SPACE", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
