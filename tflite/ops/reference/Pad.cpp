/*
 * Zeroes the whole output and then copies the input into its place inside it. The constructor
 * right-aligns the shapes to rank 5, so one loop nest serves every rank.
 */
#include "tflite/ops/reference/Pad.h"

#include <algorithm>

namespace tflite::ops::reference {
namespace {
constexpr int kRank = Shape::kMaxRank;
}

Pad::Pad(const PadParams& params, const Shape& input, const Shape& output)
    : outCount_(output.NumElements()) {
    inDims_.fill(1);
    outDims_.fill(1);
    const int shift = kRank - input.Rank();
    for (int i = 0; i < input.Rank(); ++i) {
        const auto k = static_cast<std::size_t>(shift + i);
        inDims_[k] = input.Dim(i);
        outDims_[k] = output.Dim(i);
        // Only the leading amount is kept; the trailing one is already part of the output
        // dimension.
        before_[k] = params.paddings[static_cast<std::size_t>(i)][0];
    }
}

Status Pad::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("PAD: expects 1 input");
    // The fill comes before any input is read, so the output must not share memory with the input.
    std::fill(output, output + outCount_, 0.0f);
    const float* in = inputs[0];
    const auto& d = inDims_;
    const auto& o = outDims_;
    const auto& b = before_;
    std::size_t i = 0;
    for (std::int64_t i0 = 0; i0 < d[0]; ++i0) {
        for (std::int64_t i1 = 0; i1 < d[1]; ++i1) {
            for (std::int64_t i2 = 0; i2 < d[2]; ++i2) {
                for (std::int64_t i3 = 0; i3 < d[3]; ++i3) {
                    for (std::int64_t i4 = 0; i4 < d[4]; ++i4) {
                        // Input [2] with one zero before and after gives output [4]: only b[4] is
                        // 1, so i4 values 0 and 1 land at 1 and 2.
                        const std::int64_t at =
                            ((((i0 + b[0]) * o[1] + i1 + b[1]) * o[2] + i2 + b[2]) * o[3] + i3 +
                             b[3]) *
                                o[4] +
                            i4 + b[4];
                        output[at] = in[i++];
                    }
                }
            }
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference
