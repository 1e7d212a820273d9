/*
 * Computes the sigmoid of every element through XNNPACK. Create sizes the operator for the whole
 * tensor, and Run binds the buffers when they change and executes it.
 */
#include "tflite/ops/xnnpack/Logistic.h"

namespace tflite::ops::xnnpack {

KernelResult Logistic::Create(const Shape& input, pthreadpool_t threadpool) {
    SPROUT_OPS_TRY(EnsureInitialized());
    // The count serves as channel count and as both strides: a 1x8x8x3 input becomes one row of
    // 192 channels.
    const auto elements = static_cast<std::size_t>(input.NumElements());
    xnn_operator_t raw = nullptr;
    // One row of all elements: the tensor is contiguous, so its layout does not matter.
    SPROUT_OPS_TRY(Check(xnn_create_sigmoid_nc_f32(elements, elements, elements, 0, &raw),
                         "LOGISTIC", "xnn_create_sigmoid_nc_f32"));
    std::unique_ptr<Logistic> kernel(new Logistic(XnnOperator(raw), threadpool));
    kernel->elements_ = elements;
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status Logistic::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("LOGISTIC: expects 1 input");
    if (op_.NeedsSetup(inputs[0], nullptr, output)) {
        // The batch size of 1 matches that single row; a larger one would read past the tensor.
        SPROUT_OPS_TRY(Check(xnn_setup_sigmoid_nc_f32(op_.Get(), 1, inputs[0], output, threadpool_),
                             "LOGISTIC", "xnn_setup_sigmoid_nc_f32"));
        op_.MarkSetUp(inputs[0], nullptr, output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "LOGISTIC", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
