// RESHAPE: a flat copy, or nothing when the caller aliased output to input.
#pragma once

#include <cstdint>

#include "tflite/ops/Kernel.h"

namespace tflite::ops::reference {

class Reshape final : public Kernel {
  public:
    explicit Reshape(std::int64_t elements) : elements_(elements) {}

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "RESHAPE"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    std::int64_t elements_;
};

}  // namespace tflite::ops::reference
