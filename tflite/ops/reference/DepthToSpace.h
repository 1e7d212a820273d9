// DEPTH_TO_SPACE in plain loops: out[n, y*b + i, x*b + j, c] = in[n, y, x, (i*b + j)*C + c].
#pragma once

#include "tflite/ops/Kernel.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops::reference {

class DepthToSpace final : public Kernel {
  public:
    DepthToSpace(int blockSize, const Shape& input);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "DEPTH_TO_SPACE"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    int block_, batch_, inH_, inW_, inC_;
};

}  // namespace tflite::ops::reference
