// The clamp a fused activation stands for; both backends apply it the same way.
#pragma once

#include <algorithm>
#include <limits>

#include "tflite/ops/OpParams.h"

namespace tflite::ops {

struct ActivationRange {
    float min = -std::numeric_limits<float>::infinity();
    float max = std::numeric_limits<float>::infinity();

    float Clamp(float x) const { return std::min(std::max(x, min), max); }
};

// Only None and Relu6 occur in the pose models; the factory refuses the others first.
inline ActivationRange RangeOf(Activation activation) {
    if (activation == Activation::Relu6)
        return {0.0f, 6.0f};
    return {};
}

}  // namespace tflite::ops
