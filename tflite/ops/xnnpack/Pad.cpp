/*
 * Surrounds a tensor of up to Shape::kMaxRank dimensions with zeros through XNNPACK. Create copies
 * the shape and the paddings into the kernel, and Run passes those arrays to setup when the
 * buffers change.
 */
#include "tflite/ops/xnnpack/Pad.h"

#include <cstdint>

namespace tflite::ops::xnnpack {

KernelResult Pad::Create(const PadParams& params, const Shape& input, pthreadpool_t threadpool) {
    SPROUT_OPS_TRY(EnsureInitialized());
    xnn_operator_t raw = nullptr;
    // The x32 operator moves 32-bit words without regard to type, so the padding value is given as
    // the bits of a float.
    const std::uint32_t zeroBits = 0;  // +0.0f
    SPROUT_OPS_TRY(Check(xnn_create_constant_pad_nd_x32(&zeroBits, 0, &raw), "PAD",
                         "xnn_create_constant_pad_nd_x32"));
    std::unique_ptr<Pad> kernel(new Pad(XnnOperator(raw), threadpool));
    kernel->rank_ = static_cast<std::size_t>(input.Rank());
    for (int i = 0; i < input.Rank(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        kernel->dims_[k] = static_cast<std::size_t>(input.Dim(i));
        // Paddings must not be negative, as the cast to size_t would make -1 a huge count. A
        // dimension of 4 with paddings {1, 2} comes out as 7.
        kernel->before_[k] = static_cast<std::size_t>(params.paddings[k][0]);
        kernel->after_[k] = static_cast<std::size_t>(params.paddings[k][1]);
    }
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status Pad::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("PAD: expects 1 input");
    if (op_.NeedsSetup(inputs[0], nullptr, output)) {
        SPROUT_OPS_TRY(
            Check(xnn_setup_constant_pad_nd_x32(op_.Get(), rank_, dims_.data(), before_.data(),
                                                after_.data(), inputs[0], output, threadpool_),
                  "PAD", "xnn_setup_constant_pad_nd_x32"));
        op_.MarkSetUp(inputs[0], nullptr, output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "PAD", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
