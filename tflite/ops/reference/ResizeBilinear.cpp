/*
 * Resizes an image by blending four neighbouring input pixels for each output pixel. TapsFor()
 * maps an output index on one axis to two input indices and a weight, and Run() combines the
 * vertical and horizontal results.
 */
#include "tflite/ops/reference/ResizeBilinear.h"

#include <algorithm>
#include <cmath>

namespace tflite::ops::reference {
namespace {

struct Taps {
    int lower, upper;
    float fraction;  // weight of `upper`
};

Taps TapsFor(int out, int inSize, int outSize, const ResizeBilinearParams& p) {
    // The outSize test avoids dividing by zero for a single output. Aligned sizes 3 to 5 give 2 /
    // 4 = 0.5, so output index 4 reads exactly input index 2.
    const float scale = p.alignCorners && outSize > 1
                            ? static_cast<float>(inSize - 1) / static_cast<float>(outSize - 1)
                            : static_cast<float>(inSize) / static_cast<float>(outSize);
    const float x = p.halfPixelCenters ? (static_cast<float>(out) + 0.5f) * scale - 0.5f
                                       : static_cast<float>(out) * scale;
    // Floor, unlike a cast, rounds negative coordinates down. Half-pixel centres from 2 to 4 put
    // output 0 at -0.25, so base is -1; both taps then clamp to 0 and the weights no longer
    // matter.
    const float floorX = std::floor(x);
    const int base = static_cast<int>(floorX);
    return {std::clamp(base, 0, inSize - 1), std::clamp(base + 1, 0, inSize - 1), x - floorX};
}

}  // namespace

ResizeBilinear::ResizeBilinear(const ResizeBilinearParams& params, const Shape& input,
                               const Shape& output)
    : params_(params),
      batch_(input.Dim(0)),
      inH_(input.Dim(1)),
      inW_(input.Dim(2)),
      outH_(output.Dim(1)),
      outW_(output.Dim(2)),
      channels_(input.Dim(3)) {}

Status ResizeBilinear::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("RESIZE_BILINEAR: expects 1 input");
    const float* in = inputs[0];
    auto at = [&](int n, int y, int x, int c) {
        return in[((static_cast<std::size_t>(n) * inH_ + y) * inW_ + x) * channels_ + c];
    };
    float* out = output;
    for (int n = 0; n < batch_; ++n) {
        for (int oy = 0; oy < outH_; ++oy) {
            // The vertical taps hold for the whole output row, so they are computed outside the
            // column loop.
            const Taps ty = TapsFor(oy, inH_, outH_, params_);
            for (int ox = 0; ox < outW_; ++ox) {
                const Taps tx = TapsFor(ox, inW_, outW_, params_);
                for (int c = 0; c < channels_; ++c) {
                    // Blends along x in both rows first, then along y between the two results.
                    const float top = at(n, ty.lower, tx.lower, c) * (1.0f - tx.fraction) +
                                      at(n, ty.lower, tx.upper, c) * tx.fraction;
                    const float bottom = at(n, ty.upper, tx.lower, c) * (1.0f - tx.fraction) +
                                         at(n, ty.upper, tx.upper, c) * tx.fraction;
                    *out++ = top * (1.0f - ty.fraction) + bottom * ty.fraction;
                }
            }
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference
