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
