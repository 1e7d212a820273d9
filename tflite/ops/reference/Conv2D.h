// CONV_2D in plain loops: the ground truth for the XNNPACK kernel.
#pragma once

#include <vector>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/OpParams.h"
#include "tflite/ops/OutputShapes.h"

namespace tflite::ops::reference {

class Conv2D final : public Kernel {
  public:
    // Shapes were checked by the factory; filter (OHWI) and bias (or zeros) are copied.
    Conv2D(const Window2D& window, int batch, int inChannels, int outChannels,
           const ConstTensor& filter, const ConstTensor& bias, ActivationRange range);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "CONV_2D"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    Window2D w_;
    int batch_, inC_, outC_;
    std::vector<float> filter_, bias_;
    ActivationRange range_;
};

}  // namespace tflite::ops::reference
