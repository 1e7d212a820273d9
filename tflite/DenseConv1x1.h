// CONV_2D 1x1 (stride 1, no padding) with a dense filter, as a matrix product over NHWC tensors:
// output[pixels, out] = input[pixels, in] x filter^T + bias, clamped.
//
// The installed XNNPACK's AVX2 GEMM keeps one of its accumulators on the stack, and the store and
// reload in every step of its inner loop hold it to about 40 % of the FMA units' rate. Here a tile
// of 6 pixels x 16 output channels keeps its 12 accumulators in registers. The filter is packed
// at creation into panels of 16 output channels (k-major, zero-padded), input channels go in
// chunks of kDepth so that the 6 input rows stay in L1 and the panels of a chunk in L2. Work is
// split in (pixel block, panel group) items over the pool; Run allocates nothing.
#pragma once

#include "tflite/ops/Kernel.h"

#include <pthreadpool.h>

#include <cstddef>
#include <memory>
#include <span>

namespace tflite {

class DenseConv1x1 final : public ops::Kernel {
  public:
    static constexpr std::size_t kRows = 6;
    static constexpr std::size_t kCols = 16;
    static constexpr std::size_t kDepth = 256;

    // filter [outChannels, 1, 1, inChannels]; bias [outChannels] or empty. Output clamped to
    // [outputMin, outputMax].
    DenseConv1x1(std::size_t pixels, std::size_t inChannels, std::size_t outChannels,
                 std::span<const float> filter, std::span<const float> bias, float outputMin,
                 float outputMax, pthreadpool_t threadpool);

    ops::Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "CONV_2D"; }
    ops::Backend RunsOn() const override { return ops::Backend::Xnnpack; }

    std::size_t BlockRows() const { return blockRows_; }
    std::size_t PanelGroups() const { return panelGroups_; }

  private:
    struct AlignedDeleter {
        void operator()(float* data) const;
    };

    static void RunItem(void* context, std::size_t block, std::size_t group);

    std::size_t pixels_, inChannels_, outChannels_;
    float outputMin_, outputMax_;
    pthreadpool_t threadpool_;
    std::size_t panels_ = 0;
    std::unique_ptr<float, AlignedDeleter> packed_;  // [panel][in][kCols], then [panel][kCols] bias
    std::size_t blockRows_ = 0;
    std::size_t rowBlocks_ = 0;
    std::size_t panelGroups_ = 1;
    // Set for the duration of Run (the pool's task sees only this object).
    const float* runInput_ = nullptr;
    float* runOutput_ = nullptr;
};

}  // namespace tflite
