// CONV_2D over very few input channels (the pose models' first layer: 3x3, stride 2, RGB → 24),
// computed directly over NHWC tensors.
//
// The installed XNNPACK took 0.8 ms of the detector's 11 on one thread for its 8 M
// multiply-accumulates. Here the filter is kept tap-major ([kernelH, kernelW, in, out]); a few
// neighbouring output pixels accumulate all their output channels in registers, each input value
// broadcast once and multiplied with the tap's output-channel vectors. Pixels whose window leaves
// the input (borders) sum the taps inside it one pixel at a time. Output channels must be whole
// vectors of 8. Output rows are split over the pool; Run allocates nothing.
#pragma once

#include "tflite/RowSplit.h"
#include "tflite/ops/Kernel.h"
#include "tflite/ops/OutputShapes.h"

#include <pthreadpool.h>

#include <cstddef>
#include <span>
#include <vector>

namespace tflite {

class ImageConv2D final : public ops::Kernel {
  public:
    static constexpr std::size_t kMaxInChannels = 4;
    static constexpr std::size_t kMaxOutChannels = 32;

    // Whether the kernel takes this shape.
    static bool Supports(std::size_t inChannels, std::size_t outChannels);

    // filter OHWI [outChannels, kernelH, kernelW, inChannels]; bias [outChannels] or empty.
    // Output clamped to [outputMin, outputMax]. Batch 1.
    ImageConv2D(const ops::Window2D& window, std::size_t inChannels, std::size_t outChannels,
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
    std::vector<float> taps_;  // [kernelH][kernelW][in][out]
    std::vector<float> bias_;
    ColumnRange interior_;  // output columns whose window lies inside the input's width
    std::size_t rowsPerItem_ = 1;
    // Set for the duration of Run (the pool's task sees only this object).
    const float* runInput_ = nullptr;
    float* runOutput_ = nullptr;
};

}  // namespace tflite
