// CONCATENATION in plain loops: for each index before the axis, each input's slab in turn.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops::reference {

class Concatenation final : public Kernel {
  public:
    // `axis` is already non-negative.
    Concatenation(int axis, std::span<const Shape> inputs, ActivationRange range);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "CONCATENATION"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    std::int64_t outer_ = 1;           // product of the dimensions before the axis
    std::vector<std::int64_t> slabs_;  // per input: its axis size times the inner size
    ActivationRange range_;
};

}  // namespace tflite::ops::reference
