/*
 * Computes the product in small tiles over a repacked copy of the filter. The constructor packs
 * weights and bias and fixes how the work is split; Run stores the two tensor pointers in the
 * object and hands a grid of items to the pool, and RunItem cuts its item into tiles for the
 * kernel chosen at first use. Sums that span several chunks of input channels wait in the output
 * buffer between chunks, so the chunks of an item must run in order: the first starts from the
 * bias, the last clamps. Items write disjoint parts of the output, but two Runs of one object must
 * not overlap.
 */
#include "tflite/DenseConv1x1.h"

#include "tflite/CpuFeatures.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#define SPROUT_DENSE_AVX2 1
#endif

namespace tflite {
namespace {

// The tile size is baked into the packed layout and the vector kernel: 16 columns are exactly two
// vectors of 8 floats.
constexpr std::size_t kRows = DenseConv1x1::kRows;
constexpr std::size_t kCols = DenseConv1x1::kCols;
constexpr std::size_t kAlignment = 64;

// One tile: up to kRows pixels x one panel of kCols output channels, over kc input channels.
struct Tile {
    std::size_t rows;    // valid pixels, 1..kRows
    std::size_t cols;    // valid output channels, 1..kCols
    std::size_t depth;   // input channels in this chunk
    const float* input;  // first pixel, first channel of the chunk
    std::size_t inStride;
    const float* panel;  // [depth][kCols] for the chunk
    float* output;       // first pixel, first channel of the panel
    std::size_t outStride;
    const float* bias;  // [kCols] on the first chunk; null: accumulate onto the output
    bool clamp;         // the last chunk
    float min, max;
};

// Sums all kCols lanes, even in a narrow panel, where the extra lanes meet zero weights and are
// dropped at the store. Only the first t.cols lanes may be read back from the output: the floats
// after them belong to the next pixel or lie past the end.
void TileScalar(const Tile& t) {
    float acc[kRows][kCols];
    for (std::size_t r = 0; r < t.rows; ++r)
        for (std::size_t c = 0; c < kCols; ++c)
            acc[r][c] = t.bias ? t.bias[c] : (c < t.cols ? t.output[r * t.outStride + c] : 0.0f);
    for (std::size_t k = 0; k < t.depth; ++k)
        for (std::size_t r = 0; r < t.rows; ++r) {
            const float x = t.input[r * t.inStride + k];
            for (std::size_t c = 0; c < kCols; ++c)
                acc[r][c] += x * t.panel[k * kCols + c];
        }
    for (std::size_t r = 0; r < t.rows; ++r)
        for (std::size_t c = 0; c < t.cols; ++c)
            t.output[r * t.outStride + c] =
                t.clamp ? std::min(std::max(acc[r][c], t.min), t.max) : acc[r][c];
}

#if SPROUT_DENSE_AVX2
__attribute__((target("avx2,fma"))) void TileAvx2(const Tile& t) {
    // Rows past the valid ones repeat the last valid row: computed, never stored.
    const float* a[kRows];
    // With 2 valid rows the pointers are pixels 0, 1, 1, 1, 1, 1, so every load stays inside the
    // input. At least one valid row is required, since rows - 1 would wrap at zero.
    for (std::size_t r = 0; r < kRows; ++r)
        a[r] = t.input + std::min(r, t.rows - 1) * t.inStride;
    __m256 acc[kRows][2];
    if (t.bias != nullptr) {
        // The aligned loads hold because the packed buffer starts on 64 bytes and the bias of each
        // panel begins a multiple of 16 floats into it.
        const __m256 b0 = _mm256_load_ps(t.bias);
        const __m256 b1 = _mm256_load_ps(t.bias + 8);
        for (std::size_t r = 0; r < kRows; ++r) {
            acc[r][0] = b0;
            acc[r][1] = b1;
        }
    } else {
        // Earlier sums go through a zeroed buffer because the output may have fewer than 16
        // channels left in the row and need not be aligned.
        alignas(32) float partial[kRows][kCols] = {};
        for (std::size_t r = 0; r < t.rows; ++r)
            std::memcpy(partial[r], t.output + r * t.outStride, t.cols * sizeof(float));
        for (std::size_t r = 0; r < kRows; ++r) {
            acc[r][0] = _mm256_load_ps(partial[r]);
            acc[r][1] = _mm256_load_ps(partial[r] + 8);
        }
    }
    const float* w = t.panel;
    for (std::size_t k = 0; k < t.depth; ++k, w += kCols) {
        const __m256 w0 = _mm256_load_ps(w);
        const __m256 w1 = _mm256_load_ps(w + 8);
        // Twelve sums, two weight vectors and one broadcast input take 15 of the 16 vector
        // registers.
        for (std::size_t r = 0; r < kRows; ++r) {
            const __m256 x = _mm256_broadcast_ss(a[r] + k);
            acc[r][0] = _mm256_fmadd_ps(x, w0, acc[r][0]);
            acc[r][1] = _mm256_fmadd_ps(x, w1, acc[r][1]);
        }
    }
    // Clamping waits for the last chunk; limiting a partial sum would change the result whenever
    // later channels bring it back into range.
    if (t.clamp) {
        const __m256 lo = _mm256_set1_ps(t.min);
        const __m256 hi = _mm256_set1_ps(t.max);
        for (std::size_t r = 0; r < kRows; ++r) {
            acc[r][0] = _mm256_min_ps(_mm256_max_ps(acc[r][0], lo), hi);
            acc[r][1] = _mm256_min_ps(_mm256_max_ps(acc[r][1], lo), hi);
        }
    }
    // Constant row indices throughout, so that the accumulators never leave registers.
    if (t.cols == kCols) {
        for (std::size_t r = 0; r < kRows; ++r) {
            if (r < t.rows) {
                _mm256_storeu_ps(t.output + r * t.outStride, acc[r][0]);
                _mm256_storeu_ps(t.output + r * t.outStride + 8, acc[r][1]);
            }
        }
        return;
    }
    // A full 16-float store would overwrite the start of the next pixel or run past the buffer.
    // With 20 output channels the second panel has cols = 4, so 4 floats per row are copied.
    alignas(32) float partial[kRows][kCols];
    for (std::size_t r = 0; r < kRows; ++r) {
        _mm256_store_ps(partial[r], acc[r][0]);
        _mm256_store_ps(partial[r] + 8, acc[r][1]);
    }
    for (std::size_t r = 0; r < t.rows; ++r)
        std::memcpy(t.output + r * t.outStride, partial[r], t.cols * sizeof(float));
}
#endif

using TileFn = void (*)(const Tile&);

TileFn SelectTile() {
#if SPROUT_DENSE_AVX2
    if (HasAvx2Fma())
        return &TileAvx2;
#endif
    return &TileScalar;
}

}  // namespace

// Memory from the aligned operator new[] has to be released by the delete[] that takes the same
// alignment.
void DenseConv1x1::AlignedDeleter::operator()(float* data) const {
    ::operator delete[](data, std::align_val_t{kAlignment});
}

DenseConv1x1::DenseConv1x1(std::size_t pixels, std::size_t inChannels, std::size_t outChannels,
                           std::span<const float> filter, std::span<const float> bias,
                           float outputMin, float outputMax, pthreadpool_t threadpool)
    : pixels_(pixels),
      inChannels_(inChannels),
      outChannels_(outChannels),
      outputMin_(outputMin),
      outputMax_(outputMax),
      threadpool_(threadpool) {
    // Rounds up to whole panels: 20 output channels give 2 panels, that is 32 lanes, 12 of them
    // padding.
    panels_ = (outChannels + kCols - 1) / kCols;
    const std::size_t weightFloats = panels_ * inChannels * kCols;
    const std::size_t floats = weightFloats + panels_ * kCols;
    packed_.reset(static_cast<float*>(
        ::operator new[](floats * sizeof(float), std::align_val_t{kAlignment})));
    float* packed = packed_.get();
    // The zeros serve as weights and bias of the padding lanes, and as the whole bias when none is
    // given.
    std::fill(packed, packed + floats, 0.0f);
    for (std::size_t o = 0; o < outChannels; ++o) {
        // Finds the panel and the lane within it, then steps kCols floats per input channel. With
        // 32 input channels, output 18 starts at 1 * 32 * 16 + 2 = 514.
        float* panel = packed + (o / kCols) * inChannels * kCols + o % kCols;
        for (std::size_t i = 0; i < inChannels; ++i)
            panel[i * kCols] = filter[o * inChannels + i];
        if (!bias.empty())
            packed[weightFloats + o] = bias[o];
    }

    const std::size_t threads =
        threadpool != nullptr ? std::max<std::size_t>(1, pthreadpool_get_threads_count(threadpool))
                              : 1;
    // Blocks of 8 tiles; smaller ones, then groups of panels, when they are too few to keep every
    // thread busy (about three items per thread, so that uneven threads even out).
    const std::size_t tiles = (pixels + kRows - 1) / kRows;
    const std::size_t wanted = threads == 1 ? 1 : 3 * threads;
    // Example: 4 threads want 12 items and 100 pixels make 17 tiles. Blocks of 8, 4 and 2 tiles
    // give 3, 5 and 9 blocks, all too few, so the size falls to 1 tile and 17 blocks.
    std::size_t tilesPerBlock = 8;
    while (tilesPerBlock > 1 && (tiles + tilesPerBlock - 1) / tilesPerBlock < wanted)
        tilesPerBlock /= 2;
    blockRows_ = tilesPerBlock * kRows;
    rowBlocks_ = std::max<std::size_t>(1, (pixels + blockRows_ - 1) / blockRows_);
    // With 30 pixels there are only 5 blocks for 12 wanted items, so the panels are cut into 3
    // groups, or fewer if there are fewer panels, for up to 15 items.
    if (rowBlocks_ < wanted)
        panelGroups_ = std::min(panels_, (wanted + rowBlocks_ - 1) / rowBlocks_);
}

void DenseConv1x1::RunItem(void* context, std::size_t block, std::size_t group) {
    // Initialised once, even when several pool threads arrive together, and then shared by all
    // objects of the class.
    static const TileFn tileFn = SelectTile();
    const auto* self = static_cast<const DenseConv1x1*>(context);
    const std::size_t in = self->inChannels_;
    const std::size_t out = self->outChannels_;
    const std::size_t r0 = block * self->blockRows_;
    const std::size_t r1 = std::min(self->pixels_, r0 + self->blockRows_);
    // The proportional split covers every panel exactly once, with group sizes at most one apart:
    // 7 panels in 3 groups give [0, 2), [2, 4) and [4, 7).
    const std::size_t p0 = self->panels_ * group / self->panelGroups_;
    const std::size_t p1 = self->panels_ * (group + 1) / self->panelGroups_;
    const float* weights = self->packed_.get();
    const float* bias = weights + self->panels_ * in * kCols;
    // 600 input channels run as chunks of 256, 256 and 88. The k0 == 0 test still lets one pass
    // through when there are no input channels, which writes the clamped bias.
    for (std::size_t k0 = 0; k0 < in || k0 == 0; k0 += kDepth) {
        const std::size_t depth = std::min(kDepth, in - k0);
        // Up to kDepth input channels both flags are true, and the tile goes from bias to clamped
        // result in one call.
        const bool first = k0 == 0;
        const bool last = k0 + depth >= in;
        for (std::size_t r = r0; r < r1; r += kRows) {
            for (std::size_t p = p0; p < p1; ++p) {
                const Tile tile{std::min(kRows, r1 - r),
                                std::min(kCols, out - p * kCols),
                                depth,
                                self->runInput_ + r * in + k0,
                                in,
                                weights + p * in * kCols + k0 * kCols,
                                self->runOutput_ + r * out + p * kCols,
                                out,
                                first ? bias + p * kCols : nullptr,
                                last,
                                self->outputMin_,
                                self->outputMax_};
                tileFn(tile);
            }
        }
        if (last)
            break;
    }
}

ops::Status DenseConv1x1::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return ops::Status::Error("CONV_2D: expects 1 input");
    if (pixels_ == 0)
        return ops::Status::Ok();
    runInput_ = inputs[0];
    runOutput_ = output;
    // The call returns only after all items are done, so the stored pointers need to stay valid no
    // longer than Run.
    pthreadpool_parallelize_2d(threadpool_, &DenseConv1x1::RunItem, this, rowBlocks_, panelGroups_,
                               0);
    return ops::Status::Ok();
}

}  // namespace tflite
