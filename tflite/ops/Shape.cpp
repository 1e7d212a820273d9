/*
 * Holds a tensor's dimensions and decides their validity once, in the span constructor, to which
 * the list one delegates.
 */
#include "tflite/ops/Shape.h"

#include <algorithm>

namespace tflite::ops {

Shape::Shape(std::initializer_list<std::int32_t> dims)
    : Shape(std::span<const std::int32_t>(dims.begin(), dims.size())) {}

Shape::Shape(std::span<const std::int32_t> dims) {
    // Returning here leaves rank 0 and zeroed dims, so NumElements() gives 1; only IsValid() tells
    // this shape from a scalar.
    if (dims.size() > static_cast<std::size_t>(kMaxRank)) {
        valid_ = false;
        return;
    }
    rank_ = static_cast<int>(dims.size());
    std::copy(dims.begin(), dims.end(), dims_.begin());
    valid_ = std::all_of(dims.begin(), dims.end(), [](std::int32_t d) { return d >= 0; });
}

// Rank 0 gives the empty product 1, and a zero dimension gives 0.
std::int64_t Shape::NumElements() const {
    std::int64_t n = 1;
    for (int i = 0; i < rank_; ++i)
        n *= dims_[static_cast<std::size_t>(i)];
    return n;
}

std::string Shape::ToString() const {
    if (!valid_)
        return "[invalid]";
    std::string text = "[";
    for (int i = 0; i < rank_; ++i) {
        if (i > 0)
            text += ",";
        text += std::to_string(dims_[static_cast<std::size_t>(i)]);
    }
    return text + "]";
}

bool operator==(const Shape& a, const Shape& b) {
    // Unused entries stay zero, so whole arrays can be compared.
    return a.valid_ == b.valid_ && a.rank_ == b.rank_ && a.dims_ == b.dims_;
}

}  // namespace tflite::ops
