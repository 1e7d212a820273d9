/*
 * Applies the sigmoid to a flat buffer; for inputs far below zero std::exp overflows to infinity
 * and the quotient becomes 0.
 */
#include "tflite/ops/reference/Logistic.h"

#include <cmath>

namespace tflite::ops::reference {

Status Logistic::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("LOGISTIC: expects 1 input");
    const float* in = inputs[0];
    for (std::int64_t i = 0; i < elements_; ++i)
        output[i] = 1.0f / (1.0f + std::exp(-in[i]));
    return Status::Ok();
}

}  // namespace tflite::ops::reference
