// CONV_2D with very few output channels (the landmark models' segmentation head: 3x3, 8 → 1 over
// 256x256), computed directly over NHWC tensors.
//
// The installed XNNPACK runs it as a GEMM with 16 output channels per tile, so 15 of every 16
// products are padding, and it took about a fifth of the lite model's time. Here each output
// channel of 8 neighbouring pixels accumulates in 8 registers over the window's input channels,
// 8 at a time, and one horizontal reduction gives the 8 sums; pixels whose window leaves the
// input (borders) sum the rows and columns inside it one pixel at a time. Input channels must be
// a multiple of 8. Output rows are split over the pool; Run allocates nothing.
#pragma once

#include "tflite/RowSplit.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/OutputShapes.h"

#include <pthreadpool.h>

#include <cstddef>
#include <span>
#include <vector>

namespace tflite {

class NarrowConv2D final : public ops::Kernel {
  public:
    static constexpr std::size_t kMaxOutChannels = 4;

    // Whether the kernel takes this shape.
    static bool Supports(std::size_t inChannels, std::size_t outChannels);

    // filter OHWI [outChannels, kernelH, kernelW, inChannels]; bias [outChannels] or empty.
    // Output clamped to [outputMin, outputMax]. Batch 1.
    NarrowConv2D(const ops::Window2D& window, std::size_t inChannels, std::size_t outChannels,
                 std::span<const float> filter, std::span<const float> bias, float outputMin,
                 float outputMax, pthreadpool_t threadpool);

    ops::Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "CONV_2D"; }
    ops::Backend RunsOn() const override { return ops::Backend::Xnnpack; }

  private:
    static void RunRows(void* context, std::size_t firstRow, std::size_t rows);

    ops::Window2D w_;
    std::size_t inChannels_, outChannels_;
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
