// DEPTHWISE_CONV_2D (multiplier 1, channels a multiple of 8) computed directly over NHWC tensors.
//
// The installed XNNPACK walks an indirection buffer of one pointer per tap and output pixel:
// on the landmark models' wide maps with few channels (256x256x8: 4.7 MB of pointers for 2 MB of
// pixels) it reaches about 6 GMAC/s. Here 8 neighbouring output pixels of one 8-channel block
// accumulate in 8 registers over the window's taps, read straight from the input; pixels whose
// window leaves the input (borders) skip the taps outside it one pixel at a time. Output rows
// are split over the pool; Run allocates nothing.
#pragma once

#include "tflite/RowSplit.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/OutputShapes.h"

#include <pthreadpool.h>

#include <cstddef>
#include <span>
#include <vector>

namespace tflite {

class DirectDepthwise final : public ops::Kernel {
  public:
    static bool Supports(std::size_t channels) { return channels >= 8 && channels % 8 == 0; }

    // filter [1, kernelH, kernelW, channels]; bias [channels] or empty. Output clamped to
    // [outputMin, outputMax]. Batch 1.
    DirectDepthwise(const ops::Window2D& window, std::size_t channels,
                    std::span<const float> filter, std::span<const float> bias, float outputMin,
                    float outputMax, pthreadpool_t threadpool);

    ops::Status Run(std::span<const float* const> inputs, float* output) override;
    // One output row (outW x channels floats) on the calling thread.
    void ComputeRow(const float* input, int row, float* outRow) const;
    const ops::Window2D& Window() const { return w_; }
    std::string_view OpName() const override { return "DEPTHWISE_CONV_2D"; }
    ops::Backend RunsOn() const override { return ops::Backend::Xnnpack; }

  private:
    static void RunRows(void* context, std::size_t firstRow, std::size_t rows);

    ops::Window2D w_;
    std::size_t channels_;
    float outputMin_, outputMax_;
    pthreadpool_t threadpool_;
    std::vector<float> filter_, bias_;
    ColumnRange interior_;  // output columns whose window lies inside the input's width
    std::size_t rowsPerItem_ = 1;
    // Set for the duration of Run (the pool's task sees only this object).
    const float* runInput_ = nullptr;
    float* runOutput_ = nullptr;
};

}  // namespace tflite
