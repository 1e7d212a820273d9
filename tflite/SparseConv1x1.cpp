/*
 * Runs a 1x1 convolution using only the filter's nonzero weights. The constructor packs these
 * weights by chunk of input channels, then by output channel, and sizes the work split and scratch
 * memory. Run publishes the tensor pointers in the object and starts the slots; each slot takes a
 * range of items, an item being one tile of pixels for one group of output channels. RunItems
 * transposes a tile so that a channel's pixels are adjacent, computes on it and transposes the
 * result back. Because the pointers are shared members, an object can serve only one Run at a
 * time.
 */
#include "tflite/SparseConv1x1.h"

#include "tflite/CpuFeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Elsewhere the macro stays undefined, which #if reads as 0, leaving only the scalar functions.
#define SPROUT_SPARSE_AVX2 1
#endif

namespace tflite {
namespace {

constexpr std::size_t kTile = SparseConv1x1::kTile;

// A view of the packed filter plus the range of output channels to compute. Weights of all rows
// lie back to back, so a row starts where the preceding one ends, even across chunks: with 4
// output channels, chunk 1 and channel 2 make row 6, spanning rowEnd[5] to rowEnd[6].
struct Rows {
    const float* bias;
    const std::uint32_t* rowEnd;  // [chunk][output channel]
    // Offsets are input channels already multiplied by kTile, so they address the transposed tile
    // directly: channel 5 is stored as 160 with 32-pixel tiles.
    const std::uint32_t* offsets;
    const float* values;
    std::size_t outChannels;
    std::size_t chunks;
    std::size_t oBegin, oEnd;  // the output channels to compute
    float min, max;
};

// outT[o][0..kTile) = clamp(bias[o] + sum of value * inT[channel][0..kTile)), one chunk of input
// channels after the other so that the rows read stay in L1.
void ComputeScalar(const Rows& r, const float* inT, float* outT, std::size_t /*vectors*/) {
    for (std::size_t c = 0; c < r.chunks; ++c) {
        const bool last = c + 1 == r.chunks;
        for (std::size_t o = r.oBegin; o < r.oEnd; ++o) {
            const std::size_t row = c * r.outChannels + o;
            std::uint32_t k = row == 0 ? 0 : r.rowEnd[row - 1];
            float* acc = outT + o * kTile;
            // The first chunk starts the sums from the bias; later chunks add to what outT already
            // holds.
            if (c == 0)
                std::fill(acc, acc + kTile, r.bias[o]);
            // A row without nonzero weights has k equal to end and leaves the sums as they are.
            for (const std::uint32_t end = r.rowEnd[row]; k < end; ++k) {
                const float w = r.values[k];
                const float* src = inT + r.offsets[k];
                for (std::size_t p = 0; p < kTile; ++p)
                    acc[p] += w * src[p];
            }
            // Clamping waits for the last chunk, because a partial sum may leave the range and
            // come back.
            if (last)
                for (std::size_t p = 0; p < kTile; ++p)
                    acc[p] = std::min(std::max(acc[p], r.min), r.max);
        }
    }
}

// Copies an 8x8 block: dst[c * dstStride + r] = src[r * srcStride + c].
void Transpose8x8Scalar(const float* src, std::size_t srcStride, float* dst,
                        std::size_t dstStride) {
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 8; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
}

#if SPROUT_SPARSE_AVX2
// V accumulators of 8 pixels per output channel: a partial last tile computes only what it holds.
template <int V>
__attribute__((target("avx2,fma"))) void ComputeAvx2Lanes(const Rows& r, const float* inT,
                                                          float* outT) {
    // The target attribute lets this compile without global AVX2 flags, so it may be called only
    // after HasAvx2Fma has said yes.
    const __m256 lo = _mm256_set1_ps(r.min);
    const __m256 hi = _mm256_set1_ps(r.max);
    for (std::size_t c = 0; c < r.chunks; ++c) {
        const bool last = c + 1 == r.chunks;
        for (std::size_t o = r.oBegin; o < r.oEnd; ++o) {
            const std::size_t row = c * r.outChannels + o;
            std::uint32_t k = row == 0 ? 0 : r.rowEnd[row - 1];
            float* dst = outT + o * kTile;
            __m256 a[V];
            // Aligned loads and stores need 32-byte addresses. RunSlot aligns the scratch to 64
            // bytes, and channel rows of 32 floats (128 bytes) keep each group of 8 aligned.
            for (int v = 0; v < V; ++v)
                a[v] = c == 0 ? _mm256_set1_ps(r.bias[o]) : _mm256_load_ps(dst + 8 * v);
            // The sums stay in registers for the whole row and touch memory only between chunks.
            for (const std::uint32_t end = r.rowEnd[row]; k < end; ++k) {
                const __m256 w = _mm256_broadcast_ss(r.values + k);
                const float* src = inT + r.offsets[k];
                for (int v = 0; v < V; ++v)
                    a[v] = _mm256_fmadd_ps(w, _mm256_load_ps(src + 8 * v), a[v]);
            }
            for (int v = 0; v < V; ++v) {
                if (last)
                    a[v] = _mm256_min_ps(_mm256_max_ps(a[v], lo), hi);
                _mm256_store_ps(dst + 8 * v, a[v]);
            }
        }
    }
}

void ComputeAvx2(const Rows& r, const float* inT, float* outT, std::size_t vectors) {
    static_assert(kTile == 32, "up to four 8-lane accumulators per output channel");
    // The vector count must be a constant for the register array, so each value from 1 to 4 gets
    // its own instance.
    switch (vectors) {
        case 1:
            return ComputeAvx2Lanes<1>(r, inT, outT);
        case 2:
            return ComputeAvx2Lanes<2>(r, inT, outT);
        case 3:
            return ComputeAvx2Lanes<3>(r, inT, outT);
        default:
            return ComputeAvx2Lanes<4>(r, inT, outT);
    }
}

__attribute__((target("avx2,fma"))) void Transpose8x8Avx2(const float* src, std::size_t srcStride,
                                                          float* dst, std::size_t dstStride) {
    // Unaligned loads and stores, because one side of the transpose is the caller's tensor.
    __m256 r0 = _mm256_loadu_ps(src + 0 * srcStride);
    __m256 r1 = _mm256_loadu_ps(src + 1 * srcStride);
    __m256 r2 = _mm256_loadu_ps(src + 2 * srcStride);
    __m256 r3 = _mm256_loadu_ps(src + 3 * srcStride);
    __m256 r4 = _mm256_loadu_ps(src + 4 * srcStride);
    __m256 r5 = _mm256_loadu_ps(src + 5 * srcStride);
    __m256 r6 = _mm256_loadu_ps(src + 6 * srcStride);
    __m256 r7 = _mm256_loadu_ps(src + 7 * srcStride);
    // Unpacking interleaves neighbouring rows within each 128-bit half, and the shuffles join
    // pairs of rows into fours: s0 then holds columns 0 and 4 of rows 0 to 3, s4 the same columns
    // of rows 4 to 7.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    // 0x20 joins the two low halves and 0x31 the two high ones, so s0 and s4 give destination row
    // 0 here and row 4 below.
    _mm256_storeu_ps(dst + 0 * dstStride, _mm256_permute2f128_ps(s0, s4, 0x20));
    _mm256_storeu_ps(dst + 1 * dstStride, _mm256_permute2f128_ps(s1, s5, 0x20));
    _mm256_storeu_ps(dst + 2 * dstStride, _mm256_permute2f128_ps(s2, s6, 0x20));
    _mm256_storeu_ps(dst + 3 * dstStride, _mm256_permute2f128_ps(s3, s7, 0x20));
    _mm256_storeu_ps(dst + 4 * dstStride, _mm256_permute2f128_ps(s0, s4, 0x31));
    _mm256_storeu_ps(dst + 5 * dstStride, _mm256_permute2f128_ps(s1, s5, 0x31));
    _mm256_storeu_ps(dst + 6 * dstStride, _mm256_permute2f128_ps(s2, s6, 0x31));
    _mm256_storeu_ps(dst + 7 * dstStride, _mm256_permute2f128_ps(s3, s7, 0x31));
}
#endif

using TransposeFn = void (*)(const float*, std::size_t, float*, std::size_t);
using ComputeFn = void (*)(const Rows&, const float*, float*, std::size_t);

// dst[c * dstStride + r] = src[r * srcStride + c] for r < rows, c < cols.
void Transpose(TransposeFn block, const float* src, std::size_t srcStride, float* dst,
               std::size_t dstStride, std::size_t rows, std::size_t cols) {
    // Whole 8x8 blocks go through `block`; leftover columns of a strip and leftover rows are
    // copied singly, so nothing outside rows x cols is touched. With 20 rows there are two strips
    // and 4 single rows.
    std::size_t r = 0;
    for (; r + 8 <= rows; r += 8) {
        std::size_t c = 0;
        for (; c + 8 <= cols; c += 8)
            block(src + r * srcStride + c, srcStride, dst + c * dstStride + r, dstStride);
        for (; c < cols; ++c)
            for (std::size_t i = r; i < r + 8; ++i)
                dst[c * dstStride + i] = src[i * srcStride + c];
    }
    for (; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
}

}  // namespace

// An empty filter gives 0 instead of dividing by zero. Negative zero counts as zero, matching the
// constructor's test for weights to drop.
double SparseConv1x1::ZeroFraction(std::span<const float> filter) {
    if (filter.empty())
        return 0.0;
    const auto zeros = std::count(filter.begin(), filter.end(), 0.0f);
    return static_cast<double>(zeros) / static_cast<double>(filter.size());
}

SparseConv1x1::SparseConv1x1(std::size_t pixels, std::size_t inChannels, std::size_t outChannels,
                             std::span<const float> filter, std::span<const float> bias,
                             float outputMin, float outputMax, pthreadpool_t threadpool)
    : pixels_(pixels),
      inChannels_(inChannels),
      outChannels_(outChannels),
      outputMin_(outputMin),
      outputMax_(outputMax),
      threadpool_(threadpool) {
    // A missing bias becomes zeros, so the compute functions need no special case.
    bias_.assign(outChannels, 0.0f);
    if (!bias.empty())
        std::copy(bias.begin(), bias.end(), bias_.begin());
    // At least one chunk is kept, since the first chunk writes the bias and the last one clamps.
    chunks_ = std::max<std::size_t>(1, (inChannels + kChunk - 1) / kChunk);
    rowEnd_.reserve(chunks_ * outChannels);
    // This nesting fixes the storage order the compute functions rely on: chunk, output channel,
    // input channel. The filter itself is laid out as [output][input].
    for (std::size_t c = 0; c < chunks_; ++c) {
        const std::size_t end = std::min(inChannels, (c + 1) * kChunk);
        for (std::size_t o = 0; o < outChannels; ++o) {
            for (std::size_t i = c * kChunk; i < end; ++i) {
                const float w = filter[o * inChannels + i];
                if (w != 0.0f) {
                    offsets_.push_back(static_cast<std::uint32_t>(i * kTile));
                    values_.push_back(w);
                }
            }
            // Pushed even for a row without weights, so that chunk * outChannels + channel stays a
            // valid index.
            rowEnd_.push_back(static_cast<std::uint32_t>(values_.size()));
        }
    }
    // The division by `tiles` below requires at least one pixel. For 2 tiles, 8 threads and 64
    // output channels, min((8 + 1) / 2, 64 / 8) gives 4 groups, hence 8 items.
    const std::size_t tiles = (pixels + kTile - 1) / kTile;
    const std::size_t threads =
        threadpool != nullptr ? pthreadpool_get_threads_count(threadpool) : 1;
    // Fewer tiles than threads (small maps): split the output channels too, 8 at least per group.
    groups_ = tiles >= threads ? 1
                               : std::max<std::size_t>(
                                     1, std::min((threads + tiles - 1) / tiles, outChannels / 8));
    // No more slots than items, so none is left without work.
    slots_ = std::max<std::size_t>(1, std::min(threads, tiles * groups_));
    // Both tiles of a slot, rounded to whole cache lines so that slots never share one.
    slotFloats_ = ((inChannels + outChannels) * kTile + 15) / 16 * 16;
    // The 16 spare floats are 64 bytes of room for RunSlot to move the start to an aligned
    // address. The memory is uninitialised; RunItems fills what it reads.
    scratch_.reset(new float[slots_ * slotFloats_ + 16]);
}

void SparseConv1x1::RunItems(const float* input, float* output, std::size_t firstItem,
                             std::size_t endItem, float* scratch) const {
    const bool avx2 = HasAvx2Fma();
#if SPROUT_SPARSE_AVX2
    const TransposeFn block = avx2 ? &Transpose8x8Avx2 : &Transpose8x8Scalar;
    const ComputeFn compute = avx2 ? &ComputeAvx2 : &ComputeScalar;
#else
    (void)avx2;
    const TransposeFn block = &Transpose8x8Scalar;
    const ComputeFn compute = &ComputeScalar;
#endif
    float* inT = scratch;
    float* outT = scratch + inChannels_ * kTile;
    // Items of one tile are consecutive, so the tile is transposed once for all its groups in this
    // range. With 4 groups, item 6 is tile 1, group 2.
    std::size_t transposed = SIZE_MAX;
    for (std::size_t item = firstItem; item < endItem; ++item) {
        const std::size_t tile = item / groups_;
        const std::size_t group = item % groups_;
        const std::size_t p0 = tile * kTile;
        const std::size_t n = std::min(kTile, pixels_ - p0);
        if (tile != transposed) {
            // Compute also reads lanes past the last pixel; zeroing keeps leftovers of the
            // preceding tile or unset memory out of them.
            if (n < kTile)
                std::memset(inT, 0, inChannels_ * kTile * sizeof(float));
            Transpose(block, input + p0 * inChannels_, inChannels_, inT, kTile, n, inChannels_);
            transposed = tile;
        }
        // Ranges meet without gap or overlap even when the division leaves a remainder: 50
        // channels in 3 groups give 0-16, 16-33 and 33-50.
        const std::size_t oBegin = outChannels_ * group / groups_;
        const std::size_t oEnd = outChannels_ * (group + 1) / groups_;
        const Rows rows{bias_.data(), rowEnd_.data(), offsets_.data(), values_.data(),
                        outChannels_, chunks_,        oBegin,          oEnd,
                        outputMin_,   outputMax_};
        // Rounds up to whole vectors: 20 pixels need 3.
        compute(rows, inT, outT, (n + 7) / 8);
        // Only n pixels and this group's channels are written, so padding never reaches the output
        // and slots write disjoint elements.
        Transpose(block, outT + oBegin * kTile, kTile, output + p0 * outChannels_ + oBegin,
                  outChannels_, oEnd - oBegin, n);
    }
}

void SparseConv1x1::RunSlot(void* context, std::size_t slot) {
    const auto* self = static_cast<const SparseConv1x1*>(context);
    // Items are shared out as evenly as integers allow: 10 items over 4 slots give 0-2, 2-5, 5-7
    // and 7-10.
    const std::size_t items = (self->pixels_ + kTile - 1) / kTile * self->groups_;
    const std::size_t first = items * slot / self->slots_;
    const std::size_t end = items * (slot + 1) / self->slots_;
    float* scratch = self->scratch_.get();
    // Every slot derives the same aligned base before adding its own offset. An address 16 bytes
    // past a 64-byte boundary moves by 48 bytes, or 12 floats.
    scratch += (64 - reinterpret_cast<std::uintptr_t>(scratch) % 64) % 64 / sizeof(float);
    self->RunItems(self->runInput_, self->runOutput_, first, end,
                   scratch + slot * self->slotFloats_);
}

ops::Status SparseConv1x1::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return ops::Status::Error("CONV_2D: expects 1 input");
    // Set before any slot starts, since RunSlot gets nothing but this object and a slot number.
    runInput_ = inputs[0];
    runOutput_ = output;
    // One slot runs on the calling thread, which also covers a null pool, as the constructor
    // counts that as one thread. Otherwise the call returns once all slots are done.
    if (slots_ == 1) {
        RunSlot(this, 0);
    } else {
        pthreadpool_parallelize_1d(threadpool_, &SparseConv1x1::RunSlot, this, slots_, 0);
    }
    return ops::Status::Ok();
}

}  // namespace tflite
