/*
 * Computes each output value as a bias plus the products of one filter with the input window under
 * it, summed over all input channels and then clamped. The constructor stores the resolved window
 * and the weights; Run() uses them with just the input and output buffers.
 */
#include "tflite/ops/reference/Conv2D.h"

namespace tflite::ops::reference {

Conv2D::Conv2D(const Window2D& window, int batch, int inChannels, int outChannels,
               const ConstTensor& filter, const ConstTensor& bias, ActivationRange range)
    : w_(window),
      batch_(batch),
      inC_(inChannels),
      outC_(outChannels),
      filter_(filter.data.begin(), filter.data.end()),
      bias_(bias.data.begin(), bias.data.end()),
      range_(range) {
    // Zeros stand in for a missing bias, so Run() can index it for each output channel without a
    // test.
    if (bias_.empty())
        bias_.assign(static_cast<std::size_t>(outC_), 0.0f);
}

Status Conv2D::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("CONV_2D: expects 1 input");
    const float* in = inputs[0];
    for (int n = 0; n < batch_; ++n) {
        for (int oy = 0; oy < w_.outH; ++oy) {
            for (int ox = 0; ox < w_.outW; ++ox) {
                for (int oc = 0; oc < outC_; ++oc) {
                    float acc = bias_[static_cast<std::size_t>(oc)];
                    for (int ky = 0; ky < w_.kernelH; ++ky) {
                        // Padding shifts the window start. With stride 2, padTop 1, dilation 1 and
                        // a kernel of 3, output row 0 covers input rows -1, 0 and 1.
                        const int iy = oy * w_.strideH - w_.padTop + ky * w_.dilationH;
                        // Skipping a padded row has the same effect as reading zeros there.
                        if (iy < 0 || iy >= w_.inH)
                            continue;
                        for (int kx = 0; kx < w_.kernelW; ++kx) {
                            const int ix = ox * w_.strideW - w_.padLeft + kx * w_.dilationW;
                            if (ix < 0 || ix >= w_.inW)
                                continue;
                            // The cast on n carries the index arithmetic in std::size_t instead of
                            // int; iy and ix are already known to be non-negative here.
                            const float* px =
                                in +
                                ((static_cast<std::size_t>(n) * w_.inH + iy) * w_.inW + ix) * inC_;
                            // The input channel varies fastest in the filter too, so px and f can
                            // be walked together.
                            const float* f =
                                filter_.data() +
                                ((static_cast<std::size_t>(oc) * w_.kernelH + ky) * w_.kernelW +
                                 kx) *
                                    inC_;
                            for (int ic = 0; ic < inC_; ++ic)
                                acc += px[ic] * f[ic];
                        }
                    }
                    output[((static_cast<std::size_t>(n) * w_.outH + oy) * w_.outW + ox) * outC_ +
                           oc] = range_.Clamp(acc);
                }
            }
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference
