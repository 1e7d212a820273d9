// ADD in plain loops, with numpy-style broadcasting (a size-1 or missing dimension repeats).
#pragma once

#include <array>
#include <cstdint>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops::reference {

class Add final : public Kernel {
  public:
    Add(const Shape& input1, const Shape& input2, const Shape& output, ActivationRange range);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "ADD"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    using Dims = std::array<std::int64_t, Shape::kMaxRank>;
    Dims outDims_{};
    Dims stride1_{};  // 0 on a broadcast dimension
    Dims stride2_{};
    ActivationRange range_;
};

}  // namespace tflite::ops::reference
