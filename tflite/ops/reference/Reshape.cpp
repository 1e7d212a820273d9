/*
 * Row-major order survives a reshape, so the data is copied flat; equal pointers must bypass
 * std::copy, which forbids a destination inside the source range.
 */
#include "tflite/ops/reference/Reshape.h"

#include <algorithm>

namespace tflite::ops::reference {

Status Reshape::Run(std::span<const float* const> inputs, float* output) {
    if (inputs.size() != 1)
        return Status::Error("RESHAPE: expects 1 input");
    if (inputs[0] != output)
        std::copy(inputs[0], inputs[0] + elements_, output);
    return Status::Ok();
}

}  // namespace tflite::ops::reference
