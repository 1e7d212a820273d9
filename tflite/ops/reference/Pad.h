// PAD with zeros in plain loops, any rank up to 5.
#pragma once

#include <array>
#include <cstdint>

#include "tflite/ops/Kernel.h"
#include "tflite/ops/OpParams.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops::reference {

class Pad final : public Kernel {
  public:
    Pad(const PadParams& params, const Shape& input, const Shape& output);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "PAD"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    using Dims = std::array<std::int64_t, Shape::kMaxRank>;
    Dims inDims_{};  // right-aligned to rank 5, missing dimensions are 1
    Dims outDims_{};
    Dims before_{};
    std::int64_t outCount_ = 0;
};

}  // namespace tflite::ops::reference
