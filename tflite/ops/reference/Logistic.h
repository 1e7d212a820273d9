// LOGISTIC: 1 / (1 + exp(-x)) element by element.
#pragma once

#include <cstdint>

#include "tflite/ops/Kernel.h"

namespace tflite::ops::reference {

// Keeps only an element count, fixed at construction, so a tensor of any rank is handled as one
// flat run. Run() reads and writes that many floats.
class Logistic final : public Kernel {
  public:
    explicit Logistic(std::int64_t elements) : elements_(elements) {}

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "LOGISTIC"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    std::int64_t elements_;
};

}  // namespace tflite::ops::reference
