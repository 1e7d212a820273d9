// MAX_POOL_2D in plain loops: padded positions take no part in the maximum.
#pragma once

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/OutputShapes.h"

namespace tflite::ops::reference {

class MaxPool2D final : public Kernel {
  public:
    MaxPool2D(const Window2D& window, int batch, int channels, ActivationRange range);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "MAX_POOL_2D"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    Window2D w_;
    int batch_, channels_;
    ActivationRange range_;
};

}  // namespace tflite::ops::reference
