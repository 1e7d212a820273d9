/*
 * Takes the largest input value under each window position, separately for each channel, and
 * clamps the result to the activation range. The loops follow the same window arithmetic as a
 * convolution, but have no weights and do not read the window's dilation.
 */
#include "tflite/ops/reference/MaxPool2D.h"

#include <limits>

namespace tflite::ops::reference {

MaxPool2D::MaxPool2D(const Window2D& window, int batch, int channels, ActivationRange range)
    : w_(window), batch_(batch), channels_(channels), range_(range) {}

Status MaxPool2D::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("MAX_POOL_2D: expects 1 input");
    const float* in = inputs[0];
    for (int n = 0; n < batch_; ++n) {
        for (int oy = 0; oy < w_.outH; ++oy) {
            for (int ox = 0; ox < w_.outW; ++ox) {
                for (int c = 0; c < channels_; ++c) {
                    // Starting from minus infinity lets a window of negative values yield its true
                    // maximum, which a start of 0 would hide.
                    float best = -std::numeric_limits<float>::infinity();
                    for (int ky = 0; ky < w_.kernelH; ++ky) {
                        // With inH 3, kernel 2, stride 2 and no top padding, output row 1 covers
                        // input rows 2 and 3; row 3 is outside and is skipped.
                        const int iy = oy * w_.strideH - w_.padTop + ky;
                        if (iy < 0 || iy >= w_.inH)
                            continue;
                        for (int kx = 0; kx < w_.kernelW; ++kx) {
                            const int ix = ox * w_.strideW - w_.padLeft + kx;
                            if (ix < 0 || ix >= w_.inW)
                                continue;
                            const float v =
                                in[((static_cast<std::size_t>(n) * w_.inH + iy) * w_.inW + ix) *
                                       channels_ +
                                   c];
                            // A NaN compares false, so it never replaces the current best.
                            if (v > best)
                                best = v;
                        }
                    }
                    output[((static_cast<std::size_t>(n) * w_.outH + oy) * w_.outW + ox) *
                               channels_ +
                           c] = range_.Clamp(best);
                }
            }
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference
