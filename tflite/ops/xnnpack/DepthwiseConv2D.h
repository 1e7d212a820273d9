// DEPTHWISE_CONV_2D on xnn_convolution2d_nhwc_f32 with one group per input channel (group input 1,
// group output = multiplier) and XNN_FLAG_DEPTHWISE_CONVOLUTION, which reads the filter as TFLite's
// [1,H,W,C*m].
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

class DepthwiseConv2D final : public Kernel {
  public:
    static KernelResult Create(const Window2D& window, int batch, int inChannels,
                               int depthMultiplier, const ConstTensor& filter,
                               const ConstTensor& bias, ActivationRange range,
                               pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "DEPTHWISE_CONV_2D"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    DepthwiseConv2D(XnnOperator op, pthreadpool_t threadpool)
        : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    pthreadpool_t threadpool_;
    std::size_t batch_ = 0, inH_ = 0, inW_ = 0;
};

}  // namespace tflite::ops::xnnpack
