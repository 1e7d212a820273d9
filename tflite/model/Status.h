// Error values for the model runtime (tflite/): nothing in tflite/ throws; a fault comes back as a
// Status or a Result<T> whose message names what is wrong (the node, the tensor, the field).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tflite {

class [[nodiscard]] Status {
  public:
    Status() = default;
    static Status Ok() { return Status(); }
    static Status Error(std::string message) { return Status(std::move(message)); }

    bool IsOk() const { return message_.empty(); }
    const std::string& Message() const { return message_; }

    // Prefixes the message with where the fault was found ("subgraph 0: " + message).
    Status WithContext(const std::string& where) const {
        return IsOk() ? *this : Status(where + ": " + message_);
    }

  private:
    explicit Status(std::string message)
        : message_(message.empty() ? std::string("unknown error") : std::move(message)) {}
    std::string message_;
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    // An ok Status carries no value; it is turned into an error so that a Result is never empty.
    Result(Status status) : state_(status.IsOk() ? Status::Error("no value") : std::move(status)) {}

    bool IsOk() const { return std::holds_alternative<T>(state_); }
    const Status& GetStatus() const {
        static const Status ok;
        return IsOk() ? ok : std::get<Status>(state_);
    }
    const std::string& Message() const { return GetStatus().Message(); }

    T& Value() & { return std::get<T>(state_); }
    const T& Value() const& { return std::get<T>(state_); }
    T&& Value() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

  private:
    std::variant<T, Status> state_;
};

inline const Status& StatusOf(const Status& status) {
    return status;
}
template <class T>
const Status& StatusOf(const Result<T>& result) {
    return result.GetStatus();
}

}  // namespace tflite

#define SPROUT_CONCAT_INNER(a, b) a##b
#define SPROUT_CONCAT(a, b) SPROUT_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Status or a Result) from the enclosing function.
#define SPROUT_TRY(expr)                           \
    do {                                           \
        const auto& sproutTry_ = (expr);           \
        if (!sproutTry_.IsOk())                    \
            return ::tflite::StatusOf(sproutTry_); \
    } while (0)

// `SPROUT_ASSIGN(auto x, Make());` declares x from a Result's value, or returns its error.
#define SPROUT_ASSIGN(lhs, expr) \
    SPROUT_ASSIGN_IMPL(SPROUT_CONCAT(sproutResult_, __LINE__), lhs, expr)
#define SPROUT_ASSIGN_IMPL(tmp, lhs, expr) \
    auto tmp = (expr);                     \
    if (!tmp.IsOk())                       \
        return tmp.GetStatus();            \
    lhs = std::move(tmp).Value()
