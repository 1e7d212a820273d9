// The operator kernels of the model runtime (namespace tflite::ops).
//
// A kernel is prepared once: KernelFactory checks the parameters and shapes, copies or packs the
// constant tensors (the caller's buffers may go away) and sets up the backend. Then Kernel::Run
// is called once per invoke with raw float pointers and allocates nothing.
//
// Error policy: nothing here throws or aborts. Creation returns Result<std::unique_ptr<Kernel>>;
// a refusal's message starts with the op's name and says what is wrong ("CONV_2D: filter [8,3,3,5]
// has 5 input channels, input [1,8,8,4] has 4"). Run returns a Status (a bad input count or an
// XNNPACK run failure); it does not re-check shapes, which were fixed at creation.
//
// Threads: a factory and its kernels may be used from one thread at a time; the thread pool (not
// owned) must outlive the kernels. XNNPACK is initialised once per process on first use.
#pragma once

#include <pthreadpool.h>

#include <memory>
#include <span>

#include "tflite/ops/Kernel.h"
#include "tflite/ops/OpParams.h"
#include "tflite/ops/Result.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops {

using KernelResult = Result<std::unique_ptr<Kernel>>;

class KernelFactory {
  public:
    explicit KernelFactory(Backend backend, pthreadpool_t threadpool = nullptr);

    Backend GetBackend() const { return backend_; }

    // Inputs to Run: {input}.
    KernelResult Conv2D(const Conv2DParams& params, const Shape& input, const ConstTensor& filter,
                        const ConstTensor& bias, const Shape& output) const;
    // Inputs to Run: {input}.
    KernelResult DepthwiseConv2D(const DepthwiseConv2DParams& params, const Shape& input,
                                 const ConstTensor& filter, const ConstTensor& bias,
                                 const Shape& output) const;
    // Inputs to Run: {input1, input2}.
    KernelResult Add(const AddParams& params, const Shape& input1, const Shape& input2,
                     const Shape& output) const;
    KernelResult Pad(const PadParams& params, const Shape& input, const Shape& output) const;
    KernelResult MaxPool2D(const Pool2DParams& params, const Shape& input,
                           const Shape& output) const;
    KernelResult ResizeBilinear(const ResizeBilinearParams& params, const Shape& input,
                                const Shape& output) const;
    KernelResult DepthToSpace(const DepthToSpaceParams& params, const Shape& input,
                              const Shape& output) const;
    // Same element count; Run copies (or does nothing when output == input), so the caller may
    // alias the two buffers and skip it.
    KernelResult Reshape(const Shape& input, const Shape& output) const;
    // Inputs to Run: one per entry of `inputs`, in order.
    KernelResult Concatenation(const ConcatenationParams& params, std::span<const Shape> inputs,
                               const Shape& output) const;
    KernelResult Logistic(const Shape& input, const Shape& output) const;

  private:
    Backend backend_;
    pthreadpool_t threadpool_;
};

}  // namespace tflite::ops
