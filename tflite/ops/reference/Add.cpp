/*
 * Adds two float tensors by treating both inputs and the output as rank 5. The constructor turns
 * each input shape into strides over the output's index space, and Run() derives both source
 * offsets from the same five output indices.
 */
#include "tflite/ops/reference/Add.h"

namespace tflite::ops::reference {
namespace {

constexpr int kRank = Shape::kMaxRank;

// Strides of `in` seen through the output's (rank-5, right-aligned) index space.
std::array<std::int64_t, kRank> BroadcastStrides(const Shape& in) {
    std::array<std::int64_t, kRank> strides{};
    std::int64_t stride = 1;
    for (int i = kRank - 1, j = in.Rank() - 1; i >= 0; --i, --j) {
        const std::int64_t dim = j >= 0 ? in.Dim(j) : 1;
        // Stride 0 keeps the offset still while the output index moves, which repeats the value.
        // Input [3,1] gives {0,0,0,1,0}: only the second-last output index advances it.
        strides[static_cast<std::size_t>(i)] = dim == 1 ? 0 : stride;
        stride *= dim;
    }
    return strides;
}

}  // namespace

Add::Add(const Shape& input1, const Shape& input2, const Shape& output, ActivationRange range)
    : stride1_(BroadcastStrides(input1)), stride2_(BroadcastStrides(input2)), range_(range) {
    // Leading dimensions the output lacks stay 1, so their loops in Run() execute once.
    outDims_.fill(1);
    for (int i = 0; i < output.Rank(); ++i) {
        outDims_[static_cast<std::size_t>(kRank - output.Rank() + i)] = output.Dim(i);
    }
}

Status Add::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 2)
        return Status::Error("ADD: expects 2 inputs");
    const float* a = inputs[0];
    const float* b = inputs[1];
    const auto& d = outDims_;
    const auto& s = stride1_;
    const auto& t = stride2_;
    // A plain counter is enough because the loops visit the output in row-major order.
    std::size_t o = 0;
    for (std::int64_t i0 = 0; i0 < d[0]; ++i0) {
        for (std::int64_t i1 = 0; i1 < d[1]; ++i1) {
            for (std::int64_t i2 = 0; i2 < d[2]; ++i2) {
                for (std::int64_t i3 = 0; i3 < d[3]; ++i3) {
                    for (std::int64_t i4 = 0; i4 < d[4]; ++i4) {
                        const std::int64_t ia =
                            i0 * s[0] + i1 * s[1] + i2 * s[2] + i3 * s[3] + i4 * s[4];
                        const std::int64_t ib =
                            i0 * t[0] + i1 * t[1] + i2 * t[2] + i3 * t[3] + i4 * t[4];
                        output[o++] = range_.Clamp(a[ia] + b[ib]);
                    }
                }
            }
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference
