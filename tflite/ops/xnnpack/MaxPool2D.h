// MAX_POOL_2D on xnn_max_pooling2d_nhwc_f32 (XNNPACK refuses a 1x1 window; the factory runs those
// on the reference kernel).
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

// Pools one NHWC float tensor with a window fixed at creation. Run can be called repeatedly, and
// setup is repeated just when a buffer address changes.
class MaxPool2D final : public Kernel {
  public:
    static KernelResult Create(const Window2D& window, int batch, int channels,
                               ActivationRange range, pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "MAX_POOL_2D"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    MaxPool2D(XnnOperator op, pthreadpool_t threadpool)
        : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    // Not freed here: the class has no code that destroys the pool, so it must outlive the kernel.
    pthreadpool_t threadpool_;
    // Input extent for the setup call; Create fills it in.
    std::size_t batch_ = 0, inH_ = 0, inW_ = 0;
};

}  // namespace tflite::ops::xnnpack
