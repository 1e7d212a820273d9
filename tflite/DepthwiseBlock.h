// The residual block of the landmark models' wide maps as one kernel:
//   output = clamp_add(input + clamp_pw(pointwise(clamp_dw(depthwise(input))))),
// a depthwise convolution (stride 1, output the size of its input) feeding a 1x1 convolution
// back to the same channels, added to the block's input. At 256x256x8 each of the three operators
// is a 2 MB pass over memory; here a row of the depthwise output lives only in a per-item
// scratch row in L1 and the pointwise sums and the residual add follow at once, so the block
// reads its input and writes its output once. Output rows are split over the pool; every item has
// its scratch from creation, so Run allocates nothing.
#pragma once

#include "tflite/DirectDepthwise.h"
#include "tflite/ops/Kernel.h"

#include <pthreadpool.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace tflite {

class DepthwiseBlock final : public ops::Kernel {
  public:
    static constexpr std::size_t kMaxChannels = 24;

    struct Range {
        float min, max;
    };

    // Channels a multiple of 8 up to kMaxChannels; the window keeps the map's size.
    static bool Supports(const ops::Window2D& window, std::size_t channels);

    // depthwiseFilter [1, kH, kW, channels], pointwiseFilter [channels, 1, 1, channels]; biases
    // [channels] or empty.
    DepthwiseBlock(const ops::Window2D& window, std::size_t channels,
                   std::span<const float> depthwiseFilter, std::span<const float> depthwiseBias,
                   Range depthwise, std::span<const float> pointwiseFilter,
                   std::span<const float> pointwiseBias, Range pointwise, Range add,
                   pthreadpool_t threadpool);

    ops::Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "ADD"; }
    ops::Backend RunsOn() const override { return ops::Backend::Xnnpack; }

  private:
    static void RunItem(void* context, std::size_t item);

    DirectDepthwise depthwise_;
    std::size_t channels_, width_, height_;
    std::vector<float> weights_;  // [in][out]
    std::vector<float> bias_;
    Range pointwise_, add_;
    pthreadpool_t threadpool_;
    std::size_t rowsPerItem_ = 1, items_ = 1;
    std::unique_ptr<float[]> scratch_;  // one depthwise row per item
    // Set for the duration of Run (the pool's task sees only this object).
    const float* runInput_ = nullptr;
    float* runOutput_ = nullptr;
};

}  // namespace tflite
