/*
 * Computes a float convolution with few output channels directly from a channels-last input,
 * without packing the filter or building an indirection table. Run stores the buffers in the
 * object and splits the output rows over the pthreadpool; each RunRows task wraps the object's
 * state in a View and passes its rows to a row function picked once for the CPU. The AVX2 row
 * works on eight pixels at a time in the interior columns and on single pixels elsewhere, while
 * the scalar row takes every pixel singly. The vector loops have no tail, so they depend on the
 * channel rule in Supports.
 */
#include "tflite/NarrowConv2D.h"

#include "tflite/CpuFeatures.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define SPROUT_NARROW_AVX2 1
#endif

namespace tflite {
namespace {

// Tied to the eight lanes of a __m256: Sums8 turns exactly this many accumulators into one vector,
// so it cannot change alone.
constexpr std::size_t kGroup = 8;  // pixels per vector pass

// Borrows everything it points to, so it must not outlive the kernel or the buffers of the current
// Run.
struct View {
    const ops::Window2D& w;
    std::size_t in, out;
    const float* filter;
    const float* bias;
    float min, max;
    const float* input;
    float* output;

    // The filter is ordered output, kernel row, kernel column, input channel. With a 3x3 kernel
    // and 16 inputs, Taps(1, 2, 1) starts at ((1 * 3 + 2) * 3 + 1) * 16 = 256.
    const float* Taps(std::size_t o, int ky, int kx) const {
        return filter + ((o * static_cast<std::size_t>(w.kernelH) + static_cast<std::size_t>(ky)) *
                             static_cast<std::size_t>(w.kernelW) +
                         static_cast<std::size_t>(kx)) *
                            in;
    }
    // Both coordinates must already lie inside the input: a negative one would wrap in the cast.
    const float* Pixel(int y, int x) const {
        return input + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w.inW) +
                        static_cast<std::size_t>(x)) *
                           in;
    }
    float Clamp(float v) const { return std::min(std::max(v, min), max); }
};

// One output pixel over the taps inside the input.
void PixelScalar(const View& v, int oy, int ox) {
    float* out = v.output + (static_cast<std::size_t>(oy) * static_cast<std::size_t>(v.w.outW) +
                             static_cast<std::size_t>(ox)) *
                                v.out;
    for (std::size_t o = 0; o < v.out; ++o) {
        float sum = v.bias[o];
        for (int ky = 0; ky < v.w.kernelH; ++ky) {
            // Taps outside the input are skipped, which equals padding with zeros. With padTop 1
            // and stride 2, output row 0 maps ky 0 to row -1 (skipped) and ky 1 to row 0.
            const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
            if (iy < 0 || iy >= v.w.inH)
                continue;
            for (int kx = 0; kx < v.w.kernelW; ++kx) {
                const int ix = ox * v.w.strideW - v.w.padLeft + kx * v.w.dilationW;
                if (ix < 0 || ix >= v.w.inW)
                    continue;
                const float* x = v.Pixel(iy, ix);
                const float* f = v.Taps(o, ky, kx);
                for (std::size_t c = 0; c < v.in; ++c)
                    sum += x[c] * f[c];
            }
        }
        out[o] = v.Clamp(sum);
    }
}

// The interior range is not needed here because PixelScalar tests every tap against the borders.
void RowScalar(const View& v, int oy, ColumnRange /*interior*/) {
    for (int ox = 0; ox < v.w.outW; ++ox)
        PixelScalar(v, oy, ox);
}

#if SPROUT_NARROW_AVX2
__attribute__((target("avx2,fma"))) float Sum8(__m256 x) {
    const __m128 s = _mm_add_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1));
    const __m128 t = _mm_add_ps(s, _mm_movehl_ps(s, s));
    return _mm_cvtss_f32(_mm_add_ss(t, _mm_movehdup_ps(t)));
}

// [sum of a[0], ..., sum of a[7]].
__attribute__((target("avx2,fma"))) __m256 Sums8(const __m256 (&a)[kGroup]) {
    // Horizontal adds stay within each 128-bit half, so after two rounds g0 holds the low-half
    // sums of a[0] to a[3] in its low half and their high-half sums in its high half; g1 does the
    // same for a[4] to a[7].
    const __m256 h0 = _mm256_hadd_ps(a[0], a[1]);
    const __m256 h1 = _mm256_hadd_ps(a[2], a[3]);
    const __m256 h2 = _mm256_hadd_ps(a[4], a[5]);
    const __m256 h3 = _mm256_hadd_ps(a[6], a[7]);
    const __m256 g0 = _mm256_hadd_ps(h0, h1);
    const __m256 g1 = _mm256_hadd_ps(h2, h3);
    // 0x20 gathers the low halves of g0 and g1, 0x31 the high ones; adding them completes the
    // eight sums in order.
    return _mm256_add_ps(_mm256_permute2f128_ps(g0, g1, 0x20),
                         _mm256_permute2f128_ps(g0, g1, 0x31));
}

// Matches PixelScalar tap for tap, but adds in another order and with fused rounding, so the last
// bits may differ.
__attribute__((target("avx2,fma"))) void PixelAvx2(const View& v, int oy, int ox) {
    float* out = v.output + (static_cast<std::size_t>(oy) * static_cast<std::size_t>(v.w.outW) +
                             static_cast<std::size_t>(ox)) *
                                v.out;
    for (std::size_t o = 0; o < v.out; ++o) {
        __m256 acc = _mm256_setzero_ps();
        for (int ky = 0; ky < v.w.kernelH; ++ky) {
            const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
            if (iy < 0 || iy >= v.w.inH)
                continue;
            for (int kx = 0; kx < v.w.kernelW; ++kx) {
                const int ix = ox * v.w.strideW - v.w.padLeft + kx * v.w.dilationW;
                if (ix < 0 || ix >= v.w.inW)
                    continue;
                const float* x = v.Pixel(iy, ix);
                const float* f = v.Taps(o, ky, kx);
                for (std::size_t c = 0; c < v.in; c += 8)
                    acc = _mm256_fmadd_ps(_mm256_loadu_ps(x + c), _mm256_loadu_ps(f + c), acc);
            }
        }
        out[o] = v.Clamp(v.bias[o] + Sum8(acc));
    }
}

// kGroup output pixels from ox on, all with their windows inside the input's width. Without
// dilation a window row is kernelW * in contiguous floats in the input and in the filter alike.
__attribute__((target("avx2,fma"))) void GroupAvx2(const View& v, int oy, int ox) {
    // Floats between the windows of neighbouring output pixels: stride 2 with 16 channels gives
    // 32.
    const std::size_t step = static_cast<std::size_t>(v.w.strideW) * v.in;
    const std::size_t rowTaps = static_cast<std::size_t>(v.w.kernelW) * v.in;
    const bool contiguous = v.w.dilationW == 1;
    const __m256 lo = _mm256_set1_ps(v.min);
    const __m256 hi = _mm256_set1_ps(v.max);
    float* out = v.output + (static_cast<std::size_t>(oy) * static_cast<std::size_t>(v.w.outW) +
                             static_cast<std::size_t>(ox)) *
                                v.out;
    const int ix = ox * v.w.strideW - v.w.padLeft;
    for (std::size_t o = 0; o < v.out; ++o) {
        // One accumulator per pixel, so each filter vector is loaded once and used for eight
        // windows.
        __m256 acc[kGroup];
        for (__m256& a : acc)
            a = _mm256_setzero_ps();
        for (int ky = 0; ky < v.w.kernelH; ++ky) {
            // Interior covers columns only, so rows above or below the input must still be skipped
            // here.
            const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
            if (iy < 0 || iy >= v.w.inH)
                continue;
            const float* x = v.Pixel(iy, ix);
            const float* f = v.Taps(o, ky, 0);
            if (contiguous) {
                for (std::size_t j = 0; j < rowTaps; j += 8) {
                    const __m256 taps = _mm256_loadu_ps(f + j);
                    for (std::size_t p = 0; p < kGroup; ++p)
                        acc[p] = _mm256_fmadd_ps(_mm256_loadu_ps(x + p * step + j), taps, acc[p]);
                }
                continue;
            }
            for (int kx = 0; kx < v.w.kernelW; ++kx) {
                // Dilation spreads the input taps but not the filter: with dilationW 2, 8 channels
                // and kx 1, the input moves 16 floats and the filter 8.
                const float* xk = x + static_cast<std::size_t>(kx * v.w.dilationW) * v.in;
                const float* fk = f + static_cast<std::size_t>(kx) * v.in;
                for (std::size_t c = 0; c < v.in; c += 8) {
                    const __m256 taps = _mm256_loadu_ps(fk + c);
                    for (std::size_t p = 0; p < kGroup; ++p)
                        acc[p] = _mm256_fmadd_ps(_mm256_loadu_ps(xk + p * step + c), taps, acc[p]);
                }
            }
        }
        const __m256 sums = _mm256_min_ps(
            _mm256_max_ps(_mm256_add_ps(Sums8(acc), _mm256_set1_ps(v.bias[o])), lo), hi);
        // With a single output channel the eight results are adjacent in memory; otherwise they
        // are v.out floats apart, e.g. pixel 3 of channel 1 with two channels goes to out[7].
        if (v.out == 1) {
            _mm256_storeu_ps(out, sums);
            continue;
        }
        alignas(32) float lanes[kGroup];
        _mm256_store_ps(lanes, sums);
        for (std::size_t p = 0; p < kGroup; ++p)
            out[p * v.out + o] = lanes[p];
    }
}

// GroupAvx2 does not check columns, so it may only get groups that lie wholly in the interior;
// PixelAvx2 checks them and works anywhere.
void RowAvx2(const View& v, int oy, ColumnRange interior) {
    WalkRow(
        interior, v.w.outW, static_cast<int>(kGroup), [&](int ox) { PixelAvx2(v, oy, ox); },
        [&](int ox) { GroupAvx2(v, oy, ox); });
}
#endif

using RowFn = void (*)(const View&, int, ColumnRange);

// The target attributes compile the AVX2 code whatever the build flags, so the CPU must be asked
// at run time before it is called.
RowFn SelectRow() {
#if SPROUT_NARROW_AVX2
    if (HasAvx2Fma())
        return &RowAvx2;
#endif
    return &RowScalar;
}

}  // namespace

// Eight-float loads would run past the last channel for a count such as 12; 24 takes exactly three
// loads.
bool NarrowConv2D::Supports(std::size_t inChannels, std::size_t outChannels) {
    return outChannels >= 1 && outChannels <= kMaxOutChannels && inChannels >= 8 &&
           inChannels % 8 == 0;
}

// Filter and bias are copied, so the caller's spans may go away afterwards. An empty bias leaves
// zeros, and a given one must hold no more than outChannels values.
NarrowConv2D::NarrowConv2D(const ops::Window2D& window, std::size_t inChannels,
                           std::size_t outChannels, std::span<const float> filter,
                           std::span<const float> bias, float outputMin, float outputMax,
                           pthreadpool_t threadpool)
    : w_(window),
      inChannels_(inChannels),
      outChannels_(outChannels),
      outputMin_(outputMin),
      outputMax_(outputMax),
      threadpool_(threadpool),
      filter_(filter.begin(), filter.end()),
      bias_(outChannels, 0.0f) {
    if (!bias.empty())
        std::copy(bias.begin(), bias.end(), bias_.begin());
    interior_ = InteriorColumns(w_);
    rowsPerItem_ = RowsPerItem(w_.outH, threadpool);
}

// Tasks write disjoint output rows and only read shared state, so they need no locking.
void NarrowConv2D::RunRows(void* context, std::size_t firstRow, std::size_t rows) {
    static const RowFn rowFn = SelectRow();
    const auto* self = static_cast<const NarrowConv2D*>(context);
    const View view{self->w_,           self->inChannels_, self->outChannels_, self->filter_.data(),
                    self->bias_.data(), self->outputMin_,  self->outputMax_,   self->runInput_,
                    self->runOutput_};
    for (std::size_t r = firstRow; r < firstRow + rows; ++r)
        rowFn(view, static_cast<int>(r), self->interior_);
}

// The buffers travel to the workers through members, so one object cannot serve two overlapping
// Run calls. The parallel call returns only when all rows are done.
ops::Status NarrowConv2D::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return ops::Status::Error("CONV_2D: expects 1 input");
    runInput_ = inputs[0];
    runOutput_ = output;
    // The last tile may be shorter: 10 rows in tiles of 4 arrive as 4, 4 and 2.
    pthreadpool_parallelize_1d_tile_1d(threadpool_, &NarrowConv2D::RunRows, this,
                                       static_cast<std::size_t>(w_.outH), rowsPerItem_, 0);
    return ops::Status::Ok();
}

}  // namespace tflite
