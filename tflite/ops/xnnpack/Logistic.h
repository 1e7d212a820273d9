// LOGISTIC on xnn_sigmoid_nc_f32 over the flattened tensor.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

// Applies the sigmoid to one float tensor. The element count is fixed at creation, so Run expects
// an input and an output buffer of that many floats.
class Logistic final : public Kernel {
  public:
    static KernelResult Create(const Shape& input, pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "LOGISTIC"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    Logistic(XnnOperator op, pthreadpool_t threadpool)
        : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    pthreadpool_t threadpool_;
    // Stays 0 until Create sets it, after the constructor has run.
    std::size_t elements_ = 0;
};

}  // namespace tflite::ops::xnnpack
