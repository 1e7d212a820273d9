/*
 * Joins tensors along one axis by copying contiguous runs, whose lengths the constructor works out
 * so that Run() needs no shapes.
 */
#include "tflite/ops/reference/Concatenation.h"

#include <algorithm>

namespace tflite::ops::reference {

Concatenation::Concatenation(int axis, std::span<const Shape> inputs, ActivationRange range)
    : range_(range) {
    // Needs at least one input. The outer size comes from the first shape alone, so the others
    // must match it before the axis.
    const Shape& first = inputs[0];
    for (int i = 0; i < axis; ++i)
        outer_ *= first.Dim(i);
    for (const Shape& s : inputs) {
        std::int64_t slab = 1;
        for (int i = axis; i < s.Rank(); ++i)
            slab *= s.Dim(i);
        slabs_.push_back(slab);
    }
}

Status Concatenation::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != slabs_.size()) {
        return Status::Error("CONCATENATION: expects " + std::to_string(slabs_.size()) + " inputs");
    }
    float* out = output;
    for (std::int64_t o = 0; o < outer_; ++o) {
        for (std::size_t k = 0; k < slabs_.size(); ++k) {
            // Shapes [2,3] and [2,1] on axis 1 give outer_ 2 and slabs 3 and 1, so each output row
            // takes 3 values, then 1.
            const float* from = inputs[k] + o * slabs_[k];
            out = std::transform(from, from + slabs_[k], out,
                                 [this](float x) { return range_.Clamp(x); });
        }
    }
    return Status::Ok();
}

}  // namespace tflite::ops::reference
