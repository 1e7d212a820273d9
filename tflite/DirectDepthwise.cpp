/*
 * Convolves each channel with its own filter, one output row at a time. The constructor copies
 * filter and bias and works out which columns have their window fully inside the input; ComputeRow
 * bundles this into a View and calls the row kernel chosen at first use. Run splits the rows over
 * the pool and reaches ComputeRow through RunRows, while DepthwiseBlock calls ComputeRow directly
 * with its own row buffer. Padding is never materialised: taps that fall outside the input are
 * skipped, which equals reading zeros.
 */
#include "tflite/DirectDepthwise.h"

#include "tflite/CpuFeatures.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define SPROUT_DEPTHWISE_AVX2 1
#endif

namespace tflite {
namespace {

constexpr int kGroup = 8;           // output pixels per vector pass
// A multiple of the 32 channels PixelAvx2 handles per pass, so a full block is two passes there
// and eight in GroupAvx2.
constexpr std::size_t kBlock = 64;  // channels per pass along a row

// Borrows everything, including the window by reference, so it must not outlive the ComputeRow
// call that builds it.
struct View {
    const ops::Window2D& w;
    std::size_t channels;
    const float* filter;  // [kernelH][kernelW][channels]
    const float* bias;
    float min, max;
    const float* input;
    float* outRow;  // the output row being computed

    // Does no bounds check; callers pass only coordinates inside the input.
    const float* Pixel(int y, int x) const {
        return input + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w.inW) +
                        static_cast<std::size_t>(x)) *
                           channels;
    }
    // Takes no row index, because outRow already points at the start of the row, which may be a
    // scratch buffer.
    float* Out(int x) const { return outRow + static_cast<std::size_t>(x) * channels; }
    const float* Taps(int ky, int kx) const {
        return filter + (static_cast<std::size_t>(ky) * static_cast<std::size_t>(w.kernelW) +
                         static_cast<std::size_t>(kx)) *
                            channels;
    }
};

// Kernel rows inside the input for output row oy: [first, end).
struct Rows {
    int first, end;
};

// Trims the kernel rows that fall above or below the input. With kernel 3, stride 1, top padding 1
// and 5 input rows, output row 0 keeps [1, 3) and row 4 keeps [0, 2). If no row is inside, the
// range is empty and the output is the clamped bias.
Rows RowsInside(const ops::Window2D& w, int oy) {
    Rows r{0, 0};
    const int top = oy * w.strideH - w.padTop;
    while (r.first < w.kernelH && top + r.first * w.dilationH < 0)
        ++r.first;
    r.end = w.kernelH;
    while (r.end > r.first && top + (r.end - 1) * w.dilationH >= w.inH)
        --r.end;
    return r;
}

// Ignores the interior range, since it tests every column itself; the parameter is there to match
// RowFn.
void RowScalar(const View& v, int oy, ColumnRange /*interior*/) {
    const Rows rows = RowsInside(v.w, oy);
    for (int ox = 0; ox < v.w.outW; ++ox) {
        float* out = v.Out(ox);
        for (std::size_t c = 0; c < v.channels; ++c) {
            float sum = v.bias[c];
            for (int ky = rows.first; ky < rows.end; ++ky) {
                const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
                for (int kx = 0; kx < v.w.kernelW; ++kx) {
                    const int ix = ox * v.w.strideW - v.w.padLeft + kx * v.w.dilationW;
                    if (ix >= 0 && ix < v.w.inW)
                        sum += v.Pixel(iy, ix)[c] * v.Taps(ky, kx)[c];
                }
            }
            out[c] = std::min(std::max(sum, v.min), v.max);
        }
    }
}

#if SPROUT_DEPTHWISE_AVX2
// One output pixel, skipping the columns outside the input; up to 4 blocks of 8 channels at a
// time keep 4 independent sums in flight.
__attribute__((target("avx2,fma"))) void PixelAvx2(const View& v, const Rows& rows, int oy, int ox,
                                                   std::size_t c0, std::size_t c1) {
    const __m256 lo = _mm256_set1_ps(v.min);
    const __m256 hi = _mm256_set1_ps(v.max);
    float* out = v.Out(ox);
    // Takes up to 32 channels per pass: 40 channels run as 4 blocks, then 1. The range must be a
    // multiple of 8, as the division would drop a remainder.
    for (std::size_t c = c0; c < c1; c += 32) {
        const std::size_t blocks = std::min<std::size_t>(4, (c1 - c) / 8);
        __m256 acc[4];
        // Sums beyond the last block are set to zero and then neither updated nor stored, so
        // nothing is read past the bias while the loop count stays fixed at 4.
        for (std::size_t b = 0; b < 4; ++b)
            acc[b] = b < blocks ? _mm256_loadu_ps(v.bias + c + 8 * b) : _mm256_setzero_ps();
        for (int ky = rows.first; ky < rows.end; ++ky) {
            const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
            for (int kx = 0; kx < v.w.kernelW; ++kx) {
                const int ix = ox * v.w.strideW - v.w.padLeft + kx * v.w.dilationW;
                if (ix < 0 || ix >= v.w.inW)
                    continue;
                const float* x = v.Pixel(iy, ix) + c;
                const float* f = v.Taps(ky, kx) + c;
                for (std::size_t b = 0; b < 4; ++b)
                    if (b < blocks)
                        acc[b] = _mm256_fmadd_ps(_mm256_loadu_ps(x + 8 * b),
                                                 _mm256_loadu_ps(f + 8 * b), acc[b]);
            }
        }
        for (std::size_t b = 0; b < 4; ++b)
            if (b < blocks)
                _mm256_storeu_ps(out + c + 8 * b, _mm256_min_ps(_mm256_max_ps(acc[b], lo), hi));
    }
}

// kGroup output pixels from ox on, all with their windows inside the input's width.
__attribute__((target("avx2,fma"))) void GroupAvx2(const View& v, const Rows& rows, int oy, int ox,
                                                   std::size_t c0, std::size_t c1) {
    const __m256 lo = _mm256_set1_ps(v.min);
    const __m256 hi = _mm256_set1_ps(v.max);
    // step leads from one output pixel's input to the next one's, tapStep from one tap to the next
    // within a window. With stride 2, dilation 1 and 16 channels they are 32 and 16 floats.
    const std::size_t step = static_cast<std::size_t>(v.w.strideW) * v.channels;
    const std::size_t tapStep = static_cast<std::size_t>(v.w.dilationW) * v.channels;
    // Left edge of the first window. There is no column test below, so the caller must make sure
    // that all kGroup windows lie inside the input.
    const int ix = ox * v.w.strideW - v.w.padLeft;
    float* out = v.Out(ox);
    for (std::size_t c = c0; c < c1; c += 8) {
        const __m256 b = _mm256_loadu_ps(v.bias + c);
        __m256 acc[kGroup];
        for (__m256& a : acc)
            a = b;
        for (int ky = rows.first; ky < rows.end; ++ky) {
            const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
            const float* x = v.Pixel(iy, ix) + c;
            const float* f = v.Taps(ky, 0) + c;
            for (int kx = 0; kx < v.w.kernelW; ++kx, x += tapStep, f += v.channels) {
                // One load of the taps serves all kGroup pixels, each adding to its own sum.
                const __m256 taps = _mm256_loadu_ps(f);
                for (int p = 0; p < kGroup; ++p)
                    acc[p] = _mm256_fmadd_ps(
                        _mm256_loadu_ps(x + static_cast<std::size_t>(p) * step), taps, acc[p]);
            }
        }
        for (int p = 0; p < kGroup; ++p)
            _mm256_storeu_ps(out + static_cast<std::size_t>(p) * v.channels + c,
                             _mm256_min_ps(_mm256_max_ps(acc[p], lo), hi));
    }
}

// A block of channels at a time, so that the window rows of a block stay in L1 along the row.
void RowAvx2(const View& v, int oy, ColumnRange interior) {
    // The rows depend only on oy, so they are found once for all channel blocks and pixels.
    const Rows rows = RowsInside(v.w, oy);
    for (std::size_t c0 = 0; c0 < v.channels; c0 += kBlock) {
        const std::size_t c1 = std::min(v.channels, c0 + kBlock);
        // The row is walked again for every channel block: 96 channels give [0, 64) and [64, 96).
        // The first callback handles a single pixel and checks its columns; the second handles
        // kGroup pixels and relies on the interior range.
        WalkRow(
            interior, v.w.outW, kGroup, [&](int ox) { PixelAvx2(v, rows, oy, ox, c0, c1); },
            [&](int ox) { GroupAvx2(v, rows, oy, ox, c0, c1); });
    }
}
#endif

using RowFn = void (*)(const View&, int, ColumnRange);

RowFn SelectRow() {
#if SPROUT_DEPTHWISE_AVX2
    if (HasAvx2Fma())
        return &RowAvx2;
#endif
    return &RowScalar;
}

}  // namespace

// Filter and bias are copied, so the caller's spans may go away afterwards. An empty bias leaves
// the zeros, which spares the kernels a separate case.
DirectDepthwise::DirectDepthwise(const ops::Window2D& window, std::size_t channels,
                                 std::span<const float> filter, std::span<const float> bias,
                                 float outputMin, float outputMax, pthreadpool_t threadpool)
    : w_(window),
      channels_(channels),
      outputMin_(outputMin),
      outputMax_(outputMax),
      threadpool_(threadpool),
      filter_(filter.begin(), filter.end()),
      bias_(channels, 0.0f) {
    if (!bias.empty())
        std::copy(bias.begin(), bias.end(), bias_.begin());
    interior_ = InteriorColumns(w_);
    rowsPerItem_ = RowsPerItem(w_.outH, threadpool);
}

// Changes no member, so threads may call it at the same time on one object as long as their outRow
// buffers differ. Nothing checks row, which must be in [0, outH).
void DirectDepthwise::ComputeRow(const float* input, int row, float* outRow) const {
    static const RowFn rowFn = SelectRow();
    const View view{w_,         channels_,  filter_.data(), bias_.data(),
                    outputMin_, outputMax_, input,          outRow};
    rowFn(view, row, interior_);
}

// The pool passes a start row and a count, with a shorter last tile: 10 rows at 4 per item arrive
// as (0, 4), (4, 4) and (8, 2).
void DirectDepthwise::RunRows(void* context, std::size_t firstRow, std::size_t rows) {
    const auto* self = static_cast<const DirectDepthwise*>(context);
    const std::size_t rowFloats = static_cast<std::size_t>(self->w_.outW) * self->channels_;
    for (std::size_t r = firstRow; r < firstRow + rows; ++r)
        self->ComputeRow(self->runInput_, static_cast<int>(r), self->runOutput_ + r * rowFloats);
}

// The pointers must be set before the pool starts, since RunRows reads them from the object. They
// are shared by all tasks, so two Runs of one object must not overlap, unlike calls to ComputeRow.
ops::Status DirectDepthwise::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return ops::Status::Error("DEPTHWISE_CONV_2D: expects 1 input");
    runInput_ = inputs[0];
    runOutput_ = output;
    pthreadpool_parallelize_1d_tile_1d(threadpool_, &DirectDepthwise::RunRows, this,
                                       static_cast<std::size_t>(w_.outH), rowsPerItem_, 0);
    return ops::Status::Ok();
}

}  // namespace tflite
