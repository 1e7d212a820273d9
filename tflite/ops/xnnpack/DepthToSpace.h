// DEPTH_TO_SPACE on xnn_depth_to_space_nhwc_x32 (XNNPACK wants a block of 2 or more; the factory
// runs block 1 on the reference kernel).
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

class DepthToSpace final : public Kernel {
  public:
    static KernelResult Create(int blockSize, const Shape& input, pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "DEPTH_TO_SPACE"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    DepthToSpace(XnnOperator op, pthreadpool_t threadpool)
        : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    pthreadpool_t threadpool_;
    std::size_t batch_ = 0, inH_ = 0, inW_ = 0;
};

}  // namespace tflite::ops::xnnpack
