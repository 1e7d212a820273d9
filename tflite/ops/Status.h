// Error values of the kernel layer (tflite/ops): see KernelFactory.h for the policy.
#pragma once

#include <string>
#include <utility>

namespace tflite::ops {

class [[nodiscard]] Status {
  public:
    Status() = default;
    static Status Ok() { return Status(); }
    static Status Error(std::string message) { return Status(std::move(message)); }

    bool IsOk() const { return message_.empty(); }
    const std::string& Message() const { return message_; }

  private:
    explicit Status(std::string message)
        : message_(message.empty() ? std::string("unknown error") : std::move(message)) {}
    std::string message_;
};

}  // namespace tflite::ops

// Returns a failed Status from the enclosing function (which returns Status or a Result).
#define SPROUT_OPS_TRY(expr)                             \
    do {                                                 \
        ::tflite::ops::Status sproutOpsStatus_ = (expr); \
        if (!sproutOpsStatus_.IsOk())                    \
            return sproutOpsStatus_;                     \
    } while (0)
