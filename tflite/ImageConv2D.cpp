/*
 * Computes a float convolution with few input channels by adding to the bias each tap that falls
 * inside the input. The constructor reorders the filter so that the output channels of one tap and
 * input channel lie side by side. Run stores the input and output pointers in the object and gives
 * the output rows to the pool, whose tasks enter RunRows. A task picks its row function by CPU and
 * channel count, and both row functions share PixelScalar. Since the pointers are members, two
 * overlapping Run calls on one object would mix their data.
 */
#include "tflite/ImageConv2D.h"

#include "tflite/CpuFeatures.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define SPROUT_IMAGE_AVX2 1
#endif

namespace tflite {
namespace {

// Borrows all it points to and holds w by reference, so it must not outlive the kernel or the Run
// call. RunRows builds one on its stack per task.
struct View {
    const ops::Window2D& w;
    std::size_t in, out;
    const float* taps;
    const float* bias;
    float min, max;
    const float* input;
    float* output;

    // The out values of tap (ky, kx) and input channel c.
    const float* Tap(int ky, int kx, std::size_t c) const {
        // For a 3x3 window with in = 3 and out = 24, tap (1, 2) of channel 1 starts at ((1 * 3 +
        // 2) * 3 + 1) * 24 = 384.
        return taps + ((static_cast<std::size_t>(ky) * static_cast<std::size_t>(w.kernelW) +
                        static_cast<std::size_t>(kx)) *
                           in +
                       c) *
                          out;
    }
    const float* Pixel(int y, int x) const {
        return input + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w.inW) +
                        static_cast<std::size_t>(x)) *
                           in;
    }
    float* Out(int oy, int ox) const {
        return output + (static_cast<std::size_t>(oy) * static_cast<std::size_t>(w.outW) +
                         static_cast<std::size_t>(ox)) *
                            out;
    }
};

// One output pixel over the taps inside the input.
void PixelScalar(const View& v, int oy, int ox) {
    // The bias overwrites whatever the output buffer held, because the loops below accumulate in
    // place.
    float* out = v.Out(oy, ox);
    std::copy(v.bias, v.bias + v.out, out);
    for (int ky = 0; ky < v.w.kernelH; ++ky) {
        // With padTop 1 and dilation 1, output row 0 gets iy = -1 for ky = 0. Skipping that tap
        // gives the same sum as reading a row of zeros.
        const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
        if (iy < 0 || iy >= v.w.inH)
            continue;
        for (int kx = 0; kx < v.w.kernelW; ++kx) {
            const int ix = ox * v.w.strideW - v.w.padLeft + kx * v.w.dilationW;
            if (ix < 0 || ix >= v.w.inW)
                continue;
            const float* x = v.Pixel(iy, ix);
            for (std::size_t c = 0; c < v.in; ++c) {
                const float* t = v.Tap(ky, kx, c);
                for (std::size_t o = 0; o < v.out; ++o)
                    out[o] += x[c] * t[o];
            }
        }
    }
    for (std::size_t o = 0; o < v.out; ++o)
        out[o] = std::min(std::max(out[o], v.min), v.max);
}

using RowFn = void (*)(const View&, int, ColumnRange);

void RowScalar(const View& v, int oy, ColumnRange /*interior*/) {
    for (int ox = 0; ox < v.w.outW; ++ox)
        PixelScalar(v, oy, ox);
}

#if SPROUT_IMAGE_AVX2
// P output pixels from ox on, all with their windows inside the input's width; B vectors of 8
// output channels each.
template <int B, int P>
__attribute__((target("avx2,fma"))) void GroupAvx2(const View& v, int oy, int ox) {
    // The sums stay in these locals until the last tap, and the output is written once per pixel
    // at the end.
    __m256 acc[P][B];
    for (int b = 0; b < B; ++b) {
        const __m256 bias = _mm256_loadu_ps(v.bias + 8 * b);
        for (int p = 0; p < P; ++p)
            acc[p][b] = bias;
    }
    // Neighbouring output pixels meet the same tap strideW input pixels apart: stride 2 over 3
    // channels is a step of 6 floats.
    const std::size_t pixelStep = static_cast<std::size_t>(v.w.strideW) * v.in;
    const int ix = ox * v.w.strideW - v.w.padLeft;
    for (int ky = 0; ky < v.w.kernelH; ++ky) {
        const int iy = oy * v.w.strideH - v.w.padTop + ky * v.w.dilationH;
        // Rows outside the input are skipped for the whole group at once. Columns get no such test
        // here, so the caller must pass an ox whose P windows all fit the width, or the loads
        // below would read other pixels or leave the buffer.
        if (iy < 0 || iy >= v.w.inH)
            continue;
        for (int kx = 0; kx < v.w.kernelW; ++kx) {
            const float* x = v.Pixel(iy, ix + kx * v.w.dilationW);
            for (std::size_t c = 0; c < v.in; ++c) {
                const float* t = v.Tap(ky, kx, c);
                __m256 tap[B];
                for (int b = 0; b < B; ++b)
                    tap[b] = _mm256_loadu_ps(t + 8 * b);
                for (int p = 0; p < P; ++p) {
                    const __m256 value = _mm256_broadcast_ss(x + p * pixelStep + c);
                    for (int b = 0; b < B; ++b)
                        acc[p][b] = _mm256_fmadd_ps(value, tap[b], acc[p][b]);
                }
            }
        }
    }
    const __m256 lo = _mm256_set1_ps(v.min);
    const __m256 hi = _mm256_set1_ps(v.max);
    float* out = v.Out(oy, ox);
    for (int p = 0; p < P; ++p)
        for (int b = 0; b < B; ++b)
            _mm256_storeu_ps(out + p * v.out + 8 * b,
                             _mm256_min_ps(_mm256_max_ps(acc[p][b], lo), hi));
}

template <int B, int P>
void RowAvx2(const View& v, int oy, ColumnRange interior) {
    // The first callback handles one pixel with bounds checks, the second a group of P pixels
    // without column checks. The interior range is what keeps the second one within the row.
    WalkRow(
        interior, v.w.outW, P, [&](int ox) { PixelScalar(v, oy, ox); },
        [&](int ox) { GroupAvx2<B, P>(v, oy, ox); });
}
#endif

// Pixels per group: as many as keep the accumulators, the tap vectors and the broadcast value in
// the 16 vector registers.
RowFn SelectRow(std::size_t outChannels) {
#if SPROUT_IMAGE_AVX2
    // GroupAvx2 is built for AVX2 and FMA whatever the rest of the build targets, so the CPU must
    // be asked before its instructions are reached.
    if (HasAvx2Fma()) {
        switch (outChannels / 8) {
            // Registers used are P * B sums, B taps and 1 input value: 8 + 1 + 1 = 10 here, then
            // 12 + 2 + 1 = 15, 12 + 3 + 1 = 16 and 8 + 4 + 1 = 13. Three pixels of 4 vectors would
            // already need 17.
            case 1:
                return &RowAvx2<1, 8>;
            case 2:
                return &RowAvx2<2, 6>;
            case 3:
                return &RowAvx2<3, 4>;
            case 4:
                return &RowAvx2<4, 2>;
            default:
                break;
        }
    }
#else
    (void)outChannels;
#endif
    return &RowScalar;
}

}  // namespace

// The limit of 32 output channels matches the largest case in SelectRow, 4 vectors of 8. Raising
// it without a new case there would send the wider shapes to RowScalar.
bool ImageConv2D::Supports(std::size_t inChannels, std::size_t outChannels) {
    return inChannels >= 1 && inChannels <= kMaxInChannels && outChannels >= 8 &&
           outChannels <= kMaxOutChannels && outChannels % 8 == 0;
}

ImageConv2D::ImageConv2D(const ops::Window2D& window, std::size_t inChannels,
                         std::size_t outChannels, std::span<const float> filter,
                         std::span<const float> bias, float outputMin, float outputMax,
                         pthreadpool_t threadpool)
    : w_(window),
      inChannels_(inChannels),
      outChannels_(outChannels),
      outputMin_(outputMin),
      outputMax_(outputMax),
      threadpool_(threadpool),
      taps_(filter.size()),
      bias_(outChannels, 0.0f) {
    // An absent bias leaves the zeros in place, so the row functions can load outChannels values
    // without a test.
    if (!bias.empty())
        std::copy(bias.begin(), bias.end(), bias_.begin());
    // OHWI → HWIO: one tap's output channels side by side.
    const std::size_t window2 = static_cast<std::size_t>(w_.kernelH * w_.kernelW);
    // For a 3x3 window, 3 inputs and 24 outputs, the weight o = 2, k = 5, c = 1 moves from (2 * 9
    // + 5) * 3 + 1 = 70 to (5 * 3 + 1) * 24 + 2 = 386.
    for (std::size_t o = 0; o < outChannels; ++o)
        for (std::size_t k = 0; k < window2; ++k)
            for (std::size_t c = 0; c < inChannels; ++c)
                taps_[(k * inChannels + c) * outChannels + o] =
                    filter[(o * window2 + k) * inChannels + c];
    interior_ = InteriorColumns(w_);
    rowsPerItem_ = RowsPerItem(w_.outH, threadpool);
}

// Handles rows firstRow up to but not including firstRow + rows. Tasks write disjoint output rows
// and otherwise read shared data, so they need no lock.
void ImageConv2D::RunRows(void* context, std::size_t firstRow, std::size_t rows) {
    const auto* self = static_cast<const ImageConv2D*>(context);
    const RowFn rowFn = SelectRow(self->outChannels_);
    const View view{self->w_,           self->inChannels_,  self->outChannels_,
                    self->taps_.data(), self->bias_.data(), self->outputMin_,
                    self->outputMax_,   self->runInput_,    self->runOutput_};
    for (std::size_t r = firstRow; r < firstRow + rows; ++r)
        rowFn(view, static_cast<int>(r), self->interior_);
}

ops::Status ImageConv2D::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return ops::Status::Error("CONV_2D: expects 1 input");
    // Both pointers must be set before the pool starts, since RunRows receives nothing but the
    // object.
    runInput_ = inputs[0];
    runOutput_ = output;
    // Returns after the last row is done, so the caller may use the output at once.
    pthreadpool_parallelize_1d_tile_1d(threadpool_, &ImageConv2D::RunRows, this,
                                       static_cast<std::size_t>(w_.outH), rowsPerItem_, 0);
    return ops::Status::Ok();
}

}  // namespace tflite
