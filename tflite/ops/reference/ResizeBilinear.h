// RESIZE_BILINEAR in plain loops. Source coordinate of output index o: o * scale, or
// (o + 0.5) * scale - 0.5 with half-pixel centres; scale = in / out, or (in - 1) / (out - 1) with
// aligned corners. Neighbours outside the input are clamped to the edge.
#pragma once

#include "tflite/ops/Kernel.h"
#include "tflite/ops/OpParams.h"
#include "tflite/ops/Shape.h"

namespace tflite::ops::reference {

class ResizeBilinear final : public Kernel {
  public:
    ResizeBilinear(const ResizeBilinearParams& params, const Shape& input, const Shape& output);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "RESIZE_BILINEAR"; }
    Backend RunsOn() const override { return Backend::Reference; }

  private:
    ResizeBilinearParams params_;
    int batch_, inH_, inW_, outH_, outW_, channels_;
};

}  // namespace tflite::ops::reference
