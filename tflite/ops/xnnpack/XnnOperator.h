// Owns one xnn_operator_t and remembers the buffers it was last set up with, so that a run with
// the same buffers skips the setup call (which would rebuild indirection tables).
#pragma once

#include <xnnpack.h>

#include <string>

#include "tflite/ops/Status.h"

namespace tflite::ops::xnnpack {

// Initialises XNNPACK once per process (std::call_once); later calls return the first outcome.
Status EnsureInitialized();

// "CONV_2D: xnn_create_convolution2d_nhwc_f32 failed (invalid parameter)" for status != success.
Status Check(xnn_status status, const char* op, const char* call);

class XnnOperator {
  public:
    XnnOperator() = default;
    explicit XnnOperator(xnn_operator_t op) : op_(op) {}
    ~XnnOperator();
    XnnOperator(XnnOperator&& other) noexcept;
    XnnOperator& operator=(XnnOperator&& other) noexcept;
    XnnOperator(const XnnOperator&) = delete;
    XnnOperator& operator=(const XnnOperator&) = delete;

    xnn_operator_t Get() const { return op_; }

    // True when the operator must be set up again for these buffers.
    bool NeedsSetup(const void* input1, const void* input2, const void* output) const {
        return input1 != input1_ || input2 != input2_ || output != output_;
    }
    void MarkSetUp(const void* input1, const void* input2, const void* output) {
        input1_ = input1;
        input2_ = input2;
        output_ = output;
    }

  private:
    xnn_operator_t op_ = nullptr;
    const void* input1_ = nullptr;
    const void* input2_ = nullptr;
    const void* output_ = nullptr;
};

}  // namespace tflite::ops::xnnpack
