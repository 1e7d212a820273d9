// A run of model operators lowered to one XNNPACK subgraph and run as one XNNPACK runtime.
//
// Lowering fuses what XNNPACK can fuse: a zero PAD of H and W read only by a VALID convolution
// becomes that convolution's padding, and fused activations become the nodes' output range.
// Padding is explicit (never XNNPACK's TensorFlow SAME flag) and the runtime asks for sparse
// inference (XNN_FLAG_SPARSE_INFERENCE), which keeps the NCHW path open where an XNNPACK build has
// it; the installed build has no NCHW kernels on x86-64, hence SparseConv1x1.
//
// The tensors crossing the partition's boundary are XNNPACK external values, bound once to the
// interpreter's arena by Bind; everything inside lives in XNNPACK's own workspace. Invoke runs
// the runtime and allocates nothing. The constants (folded or from the file) must outlive it.
// Errors: Create returns the first refusal (by node) or XNNPACK failure; the caller falls back
// to one kernel per operator.
#pragma once

#include "tflite/model/ConstantFolder.h"
#include "tflite/model/Model.h"
#include "tflite/model/Status.h"

#include <pthreadpool.h>
#include <xnnpack.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tflite {

class XnnPartition {
  public:
    struct Source {
        const Model& model;
        const SubGraph& graph;
        const FoldedConstants& constants;
    };

    // `operators` in execution order; `inputs` and `outputs` are the boundary tensors.
    static Result<std::unique_ptr<XnnPartition>> Create(const Source& source,
                                                        std::span<const std::size_t> operators,
                                                        std::span<const std::int32_t> inputs,
                                                        std::span<const std::int32_t> outputs,
                                                        pthreadpool_t threadpool);

    // Points the external values at their tensors (indexed by tensor); once, before Invoke.
    Status Bind(std::span<float* const> tensorData);
    Status Invoke();

    std::span<const std::int32_t> Inputs() const { return inputs_; }
    std::span<const std::int32_t> Outputs() const { return outputs_; }
    std::size_t FusedPadCount() const { return fusedPads_; }

  private:
    struct RuntimeDeleter {
        void operator()(xnn_runtime_t runtime) const { xnn_delete_runtime(runtime); }
    };
    using RuntimePtr = std::unique_ptr<xnn_runtime, RuntimeDeleter>;

    XnnPartition() = default;

    RuntimePtr runtime_;
    std::vector<std::int32_t> inputs_;
    std::vector<std::int32_t> outputs_;
    std::size_t fusedPads_ = 0;
    bool bound_ = false;
};

}  // namespace tflite
