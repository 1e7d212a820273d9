/*
 * Blends each value with the previous output, which it stores for the next call.
 */
#include "src/pose/LowPassFilter.h"

namespace sprout {

float LowPassFilter::Apply(float value) {
    float result = value;
    // Alpha 0.25, stored 4 and new 8 give 5.
    if (isInitialized_)
        result = alpha_ * value + (1 - alpha_) * storedValue_;
    else
        isInitialized_ = true;
    rawValue_ = value;
    storedValue_ = result;
    return result;
}

float LowPassFilter::Apply(float value, float alpha) {
    alpha_ = alpha;
    return Apply(value);
}

}  // namespace sprout
