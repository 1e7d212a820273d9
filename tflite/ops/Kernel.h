// One prepared operator: created once by KernelFactory, then run once per invoke.
#pragma once

#include <span>
#include <string_view>

#include "tflite/ops/Status.h"

namespace tflite::ops {

enum class Backend {
    Reference,  // plain C++ loops: the ground truth
    Xnnpack,    // XNNPACK's operator API; plain C++ where XNNPACK has no such operator
};

const char* ToString(Backend backend);

class Kernel {
  public:
    virtual ~Kernel() = default;
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // `inputs` are the non-constant inputs in the model's order, each holding the element count
    // of the shape given at creation; `output` holds the output shape's count. No allocation.
    // Buffers must not overlap, except that RESHAPE accepts output == input (then it does nothing).
    virtual Status Run(std::span<const float* const> inputs, float* output) = 0;

    virtual std::string_view OpName() const = 0;  // "CONV_2D"
    // The implementation that runs: Reference for ops XNNPACK lacks, even on the Xnnpack backend.
    virtual Backend RunsOn() const = 0;

  protected:
    Kernel() = default;
};

}  // namespace tflite::ops
