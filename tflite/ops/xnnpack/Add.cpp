/*
 * Runs ADD through an XNNPACK operator that does the broadcasting itself. Create() builds the
 * operator with its clamp range and records both shapes; Run() sets it up for the given buffers
 * when needed and then executes it.
 */
#include "tflite/ops/xnnpack/Add.h"

namespace tflite::ops::xnnpack {

KernelResult Add::Create(const Shape& input1, const Shape& input2, ActivationRange range,
                         pthreadpool_t threadpool) {
    // XNNPACK must be initialised before an operator can be created.
    SPROUT_OPS_TRY(EnsureInitialized());
    xnn_operator_t raw = nullptr;
    SPROUT_OPS_TRY(Check(xnn_create_add_nd_f32(range.min, range.max, 0, &raw), "ADD",
                         "xnn_create_add_nd_f32"));
    std::unique_ptr<Add> kernel(new Add(XnnOperator(raw), threadpool));
    // Each rank is kept as given, with no alignment to rank 5.
    kernel->rank1_ = static_cast<std::size_t>(input1.Rank());
    kernel->rank2_ = static_cast<std::size_t>(input2.Rank());
    for (int i = 0; i < input1.Rank(); ++i)
        kernel->dims1_[i] = input1.Dim(i);
    for (int i = 0; i < input2.Rank(); ++i)
        kernel->dims2_[i] = input2.Dim(i);
    return std::unique_ptr<Kernel>(std::move(kernel));
}

Status Add::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 2)
        return Status::Error("ADD: expects 2 inputs");
    // The check depends on the three buffer addresses, the values that setup binds to the
    // operator.
    if (op_.NeedsSetup(inputs[0], inputs[1], output)) {
        SPROUT_OPS_TRY(
            Check(xnn_setup_add_nd_f32(op_.Get(), rank1_, dims1_.data(), rank2_, dims2_.data(),
                                       inputs[0], inputs[1], output, threadpool_),
                  "ADD", "xnn_setup_add_nd_f32"));
        // Reached only after a successful setup, so a failed one is not recorded.
        op_.MarkSetUp(inputs[0], inputs[1], output);
    }
    return Check(xnn_run_operator(op_.Get(), threadpool_), "ADD", "xnn_run_operator");
}

}  // namespace tflite::ops::xnnpack
