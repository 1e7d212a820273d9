// CONV_2D 1x1 (stride 1, no padding) with a mostly-zero filter, as a sparse matrix product over
// NHWC tensors. The installed XNNPACK never takes its sparse NCHW path on x86-64 (its CHW
// kernels are not initialised there), so the Xnnpack backend runs such convolutions here.
//
// The filter is kept as its non-zeros per output channel. Pixels go in tiles of kTile: a tile is
// transposed to channel-major, each output channel accumulates its non-zeros over the tile's
// pixels in SIMD lanes (input channels a chunk at a time), and the result is transposed back. Work
// is split in equal pixel ranges, one per pool thread, each with its own scratch allocated at
// creation: Run allocates nothing.
#pragma once

#include "tflite/ops/Kernel.h"

#include <pthreadpool.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tflite {

class SparseConv1x1 final : public ops::Kernel {
  public:
    static constexpr std::size_t kTile = 32;
    // Input channels per pass over a tile: their rows (16 KiB) stay in L1.
    static constexpr std::size_t kChunk = 128;

    // Fraction of exact zeros in `filter`.
    static double ZeroFraction(std::span<const float> filter);

    // filter [outChannels, 1, 1, inChannels]; bias [outChannels] or empty. Output clamped to
    // [outputMin, outputMax].
    SparseConv1x1(std::size_t pixels, std::size_t inChannels, std::size_t outChannels,
                  std::span<const float> filter, std::span<const float> bias, float outputMin,
                  float outputMax, pthreadpool_t threadpool);

    ops::Status Run(std::span<const float* const> inputs, float* output) override;
    std::string_view OpName() const override { return "CONV_2D"; }
    ops::Backend RunsOn() const override { return ops::Backend::Xnnpack; }

    std::size_t NonZeroCount() const { return values_.size(); }

  private:
    static void RunSlot(void* context, std::size_t slot);
    // Items are (tile, output channel group) pairs, tile-major.
    void RunItems(const float* input, float* output, std::size_t firstItem, std::size_t endItem,
                  float* scratch) const;

    std::size_t pixels_, inChannels_, outChannels_;
    float outputMin_, outputMax_;
    pthreadpool_t threadpool_;
    std::vector<float> bias_;
    std::size_t chunks_ = 1;
    std::vector<std::uint32_t> rowEnd_;   // per chunk and output channel: end of its non-zeros
    std::vector<std::uint32_t> offsets_;  // per non-zero: input channel * kTile
    std::vector<float> values_;
    std::size_t groups_ = 1;
    std::size_t slots_ = 1;
    std::size_t slotFloats_ = 0;
    std::unique_ptr<float[]> scratch_;
    // Set for the duration of Run (the pool's task sees only this object).
    const float* runInput_ = nullptr;
    float* runOutput_ = nullptr;
};

}  // namespace tflite
