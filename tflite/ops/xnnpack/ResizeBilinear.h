// RESIZE_BILINEAR on xnn_resize_bilinear2d_nhwc_f32. XNNPACK's default is half-pixel centres;
// XNN_FLAG_ALIGN_CORNERS gives aligned corners and XNN_FLAG_TENSORFLOW_LEGACY_MODE neither.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "tflite/ops/ActivationRange.h"
#include "tflite/ops/KernelFactory.h"
#include "tflite/ops/OutputShapes.h"
#include "tflite/ops/xnnpack/XnnOperator.h"

namespace tflite::ops::xnnpack {

// Resamples one NHWC float tensor to a size fixed at creation. A different input or output size
// needs a new kernel, because Run takes buffers and no shapes.
class ResizeBilinear final : public Kernel {
  public:
    static KernelResult Create(const ResizeBilinearParams& params, const Shape& input,
                               const Shape& output, pthreadpool_t threadpool);

    Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "RESIZE_BILINEAR"; }
    Backend RunsOn() const override { return Backend::Xnnpack; }

  private:
    ResizeBilinear(XnnOperator op, pthreadpool_t threadpool)
        : op_(std::move(op)), threadpool_(threadpool) {}

    XnnOperator op_;
    pthreadpool_t threadpool_;
    // The operator itself is created without any spatial size, so both extents are kept here for
    // the setup call. They are zero until Create fills them in.
    std::size_t batch_ = 0, inH_ = 0, inW_ = 0, outH_ = 0, outW_ = 0;
};

}  // namespace tflite::ops::xnnpack
