/*
 * Runs depthwise, pointwise and residual add row by row, so that the only intermediate is one row
 * of depthwise output. The constructor reorders the pointwise weights and sizes the scratch; Run
 * stores the tensor pointers and starts the items on the pool. For each row of its band, RunItem
 * has DirectDepthwise::ComputeRow fill the item's scratch, then passes that scratch and the
 * matching input row to the row kernel, which writes the output row. The pointers are shared by
 * all items, so two Runs of one object must not overlap.
 */
#include "tflite/DepthwiseBlock.h"

#include "tflite/CpuFeatures.h"
#include "tflite/RowSplit.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define SPROUT_BLOCK_AVX2 1
#endif

namespace tflite {
namespace {

// One row after the depthwise pass: pointwise sums, residual add, both clamps.
struct Row {
    std::size_t channels, width;
    const float* depthwise;  // [width][channels]
    const float* input;      // the block's input row
    float* output;
    const float* weights;  // [in][out]
    const float* bias;
    DepthwiseBlock::Range pointwise, add;
};

// The pointwise sum is clamped before the residual is added, then the total is clamped again.
// Merging the two clamps would give other results: with a pointwise range of [0, 6], a sum of -2
// and an input of 3 give 3, not 1.
void RowScalar(const Row& r) {
    for (std::size_t x = 0; x < r.width; ++x) {
        const float* d = r.depthwise + x * r.channels;
        for (std::size_t o = 0; o < r.channels; ++o) {
            float sum = r.bias[o];
            for (std::size_t k = 0; k < r.channels; ++k)
                sum += d[k] * r.weights[k * r.channels + o];
            sum = std::min(std::max(sum, r.pointwise.min), r.pointwise.max);
            sum += r.input[x * r.channels + o];
            r.output[x * r.channels + o] = std::min(std::max(sum, r.add.min), r.add.max);
        }
    }
}

#if SPROUT_BLOCK_AVX2
// P pixels from x0 with V vectors of 8 channels each (channels == 8 * V).
template <int V, int P>
__attribute__((target("avx2,fma"))) void PixelsAvx2(const Row& r, std::size_t x0) {
    const std::size_t c = r.channels;
    __m256 acc[P][V];
    for (int v = 0; v < V; ++v) {
        const __m256 b = _mm256_loadu_ps(r.bias + 8 * v);
        for (int p = 0; p < P; ++p)
            acc[p][v] = b;
    }
    const float* d = r.depthwise + x0 * c;
    // Weights are stored by input channel, so one broadcast input value updates all output
    // channels of a pixel from consecutive floats, with no horizontal sums.
    for (std::size_t k = 0; k < c; ++k) {
        __m256 w[V];
        for (int v = 0; v < V; ++v)
            w[v] = _mm256_loadu_ps(r.weights + k * c + 8 * v);
        for (int p = 0; p < P; ++p) {
            const __m256 x = _mm256_broadcast_ss(d + static_cast<std::size_t>(p) * c + k);
            for (int v = 0; v < V; ++v)
                acc[p][v] = _mm256_fmadd_ps(x, w[v], acc[p][v]);
        }
    }
    const __m256 pwLo = _mm256_set1_ps(r.pointwise.min);
    const __m256 pwHi = _mm256_set1_ps(r.pointwise.max);
    const __m256 addLo = _mm256_set1_ps(r.add.min);
    const __m256 addHi = _mm256_set1_ps(r.add.max);
    for (int p = 0; p < P; ++p) {
        const std::size_t at = (x0 + static_cast<std::size_t>(p)) * c;
        for (int v = 0; v < V; ++v) {
            __m256 y = _mm256_min_ps(_mm256_max_ps(acc[p][v], pwLo), pwHi);
            y = _mm256_add_ps(y, _mm256_loadu_ps(r.input + at + 8 * v));
            _mm256_storeu_ps(r.output + at + 8 * v, _mm256_min_ps(_mm256_max_ps(y, addLo), addHi));
        }
    }
}

// Takes P pixels at a time and the remainder singly: at P = 8 a width of 10 is one group at 0,
// then pixels 8 and 9.
template <int V, int P>
void RowOf(const Row& r) {
    std::size_t x = 0;
    for (; x + P <= r.width; x += P)
        PixelsAvx2<V, P>(r, x);
    for (; x < r.width; ++x)
        PixelsAvx2<V, 1>(r, x);
}

// Each shape fits the 16 vector registers: P * V sums, V weight vectors and one broadcast make 10,
// 11 and 16. The default case stands for 24 channels, the largest count Supports accepts.
void RowAvx2(const Row& r) {
    switch (r.channels / 8) {
        case 1:
            return RowOf<1, 8>(r);
        case 2:
            return RowOf<2, 4>(r);
        default:
            return RowOf<3, 4>(r);
    }
}
#endif

using RowFn = void (*)(const Row&);

RowFn SelectRow() {
#if SPROUT_BLOCK_AVX2
    if (HasAvx2Fma())
        return &RowAvx2;
#endif
    return &RowScalar;
}

}  // namespace

// Equal map sizes let a single row offset address both input and output, and let the residual add
// pair them pixel by pixel.
bool DepthwiseBlock::Supports(const ops::Window2D& window, std::size_t channels) {
    return DirectDepthwise::Supports(channels) && channels <= kMaxChannels &&
           window.outH == window.inH && window.outW == window.inW;
}

// The inner depthwise kernel gets no pool because its rows are computed inside this block's own
// items, through ComputeRow.
DepthwiseBlock::DepthwiseBlock(const ops::Window2D& window, std::size_t channels,
                               std::span<const float> depthwiseFilter,
                               std::span<const float> depthwiseBias, Range depthwise,
                               std::span<const float> pointwiseFilter,
                               std::span<const float> pointwiseBias, Range pointwise, Range add,
                               pthreadpool_t threadpool)
    : depthwise_(window, channels, depthwiseFilter, depthwiseBias, depthwise.min, depthwise.max,
                 nullptr),
      channels_(channels),
      width_(static_cast<std::size_t>(window.outW)),
      height_(static_cast<std::size_t>(window.outH)),
      weights_(channels * channels),
      bias_(channels, 0.0f),
      pointwise_(pointwise),
      add_(add),
      threadpool_(threadpool) {
    // Transposes from [out][in] to [in][out]: with 8 channels, the weight from input 3 to output 1
    // moves from index 11 to 25.
    for (std::size_t o = 0; o < channels; ++o)
        for (std::size_t k = 0; k < channels; ++k)
            weights_[k * channels + o] = pointwiseFilter[o * channels + k];
    if (!pointwiseBias.empty())
        std::copy(pointwiseBias.begin(), pointwiseBias.end(), bias_.begin());
    rowsPerItem_ = RowsPerItem(window.outH, threadpool);
    // Rounds up so that the last rows get an item: 10 rows at 4 per item make 3 items, the last
    // with 2 rows.
    items_ = std::max<std::size_t>(1, (height_ + rowsPerItem_ - 1) / rowsPerItem_);
    // Scratch goes by item, not by thread, so a task finds its row from the item index alone.
    scratch_ = std::make_unique<float[]>(items_ * width_ * channels);
}

void DepthwiseBlock::RunItem(void* context, std::size_t item) {
    static const RowFn rowFn = SelectRow();
    const auto* self = static_cast<const DepthwiseBlock*>(context);
    const std::size_t rowFloats = self->width_ * self->channels_;
    // Each item owns its scratch row (items never share one).
    float* scratch = self->scratch_.get() + item * rowFloats;
    const std::size_t first = item * self->rowsPerItem_;
    const std::size_t end = std::min(self->height_, first + self->rowsPerItem_);
    for (std::size_t y = first; y < end; ++y) {
        // Must come before the row kernel, which reads the scratch; the next row then overwrites
        // it.
        self->depthwise_.ComputeRow(self->runInput_, static_cast<int>(y), scratch);
        const Row row{self->channels_,
                      self->width_,
                      scratch,
                      self->runInput_ + y * rowFloats,
                      self->runOutput_ + y * rowFloats,
                      self->weights_.data(),
                      self->bias_.data(),
                      self->pointwise_,
                      self->add_};
        rowFn(row);
    }
}

// The output must not share memory with the input: windows of later rows, perhaps in other items,
// still read input rows after the output row at the same place is written.
ops::Status DepthwiseBlock::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return ops::Status::Error("ADD: the depthwise block expects 1 input");
    runInput_ = inputs[0];
    runOutput_ = output;
    pthreadpool_parallelize_1d(threadpool_, &DepthwiseBlock::RunItem, this, items_, 0);
    return ops::Status::Ok();
}

}  // namespace tflite
