// ADD on xnn_add_nd_f32 (broadcasting included); the activation is its output clamp.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

// Adds two float tensors through an XNNPACK operator that the kernel owns. Instances come from
// Create, since the constructor is private and takes just the operator and the thread pool.
class Add final : public Kernel {
  public:
    static KernelResult Create(const Shape& input1, const Shape& input2, ActivationRange range,
                               pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "ADD"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    Add(XnnOperator op, pthreadpool_t threadpool) : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    pthreadpool_t threadpool_;
    // The operands keep separate shapes because broadcasting lets them differ. Both start at rank
    // 0 and must be filled in after construction.
    std::array<std::size_t, Shape::kMaxRank> dims1_{}, dims2_{};
    std::size_t rank1_ = 0, rank2_ = 0;
};

}  // namespace tflite::ops::xnnpack
