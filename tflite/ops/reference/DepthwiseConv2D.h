// DEPTHWISE_CONV_2D in plain loops: output channel c * multiplier + j reads input channel c.
#pragma once

#include <vector>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/OpParams.h"
#include "tflite/ops/OutputShapes.h"

namespace tflite::ops::reference {

class DepthwiseConv2D final : public Kernel {
  public:
    // Filter [1,H,W,C*m] and bias (or zeros) are copied.
    DepthwiseConv2D(const Window2D& window, int batch, int inChannels, int depthMultiplier,
                    const ConstTensor& filter, const ConstTensor& bias, ActivationRange range);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "DEPTHWISE_CONV_2D"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    Window2D w_;
    int batch_, inC_, multiplier_;
    std::vector<float> filter_, bias_;
    ActivationRange range_;
};

}  // namespace tflite::ops::reference
