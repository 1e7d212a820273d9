// PAD on xnn_constant_pad_nd_x32 with a zero padding value.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

// Pads one float tensor with amounts fixed at creation. The output buffer must hold the padded
// shape, since Run receives just a pointer and cannot check its size.
class Pad final : public Kernel {
  public:
    static KernelResult Create(const PadParams& params, const Shape& input,
                               pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "PAD"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    Pad(XnnOperator op, pthreadpool_t threadpool) : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    pthreadpool_t threadpool_;
    // Entry k of all three arrays describes dimension k. The first rank_ entries are in use, and
    // the rest stay zero.
    std::array<std::size_t, Shape::kMaxRank> dims_{}, before_{}, after_{};
    std::size_t rank_ = 0;
};

}  // namespace tflite::ops::xnnpack
