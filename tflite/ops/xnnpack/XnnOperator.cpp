/*
 * Wraps XNNPACK's C interface for the kernels: one-time start-up, status codes turned into Status
 * messages, and ownership of an operator handle. A kernel's Create must call EnsureInitialized
 * before it creates an operator, and the handle then lives in an XnnOperator.
 */
#include "tflite/ops/xnnpack/XnnOperator.h"

#include <mutex>
#include <utility>

namespace tflite::ops::xnnpack {
namespace {

const char* StatusName(xnn_status status) {
    switch (status) {
        case xnn_status_success:
            return "success";
        case xnn_status_uninitialized:
            return "uninitialized";
        case xnn_status_invalid_parameter:
            return "invalid parameter";
        case xnn_status_invalid_state:
            return "invalid state";
        case xnn_status_unsupported_parameter:
            return "unsupported parameter";
        case xnn_status_unsupported_hardware:
            return "unsupported hardware";
        case xnn_status_out_of_memory:
            return "out of memory";
    }
    // Reached for a status value that none of the cases list.
    return "unknown status";
}

}  // namespace

Status EnsureInitialized() {
    static std::once_flag once;
    static xnn_status result = xnn_status_uninitialized;
    // The outcome is kept in a static, so a failed start is reported to every later caller and not
    // retried.
    std::call_once(once, [] { result = xnn_initialize(nullptr); });
    return Check(result, "XNNPACK", "xnn_initialize");
}

Status Check(xnn_status status, const char* op, const char* call) {
    if (status == xnn_status_success)
        return Status::Ok();
    return Status::Error(std::string(op) + ": " + call + " failed (" + StatusName(status) + ")");
}

XnnOperator::~XnnOperator() {
    if (op_ != nullptr)
        xnn_delete_operator(op_);
}

// Clearing the source handle leaves one owner to delete it. The remembered buffers move along
// because they describe the setup state of that handle.
XnnOperator::XnnOperator(XnnOperator&& other) noexcept
    : op_(std::exchange(other.op_, nullptr)),
      input1_(other.input1_),
      input2_(other.input2_),
      output_(other.output_) {}

XnnOperator& XnnOperator::operator=(XnnOperator&& other) noexcept {
    // Without this test, self-assignment would delete the handle and then keep the dangling
    // pointer.
    if (this != &other) {
        if (op_ != nullptr)
            xnn_delete_operator(op_);
        op_ = std::exchange(other.op_, nullptr);
        input1_ = other.input1_;
        input2_ = other.input2_;
        output_ = other.output_;
    }
    return *this;
}

}  // namespace tflite::ops::xnnpack
