// A value or the Status that explains why there is none.
#pragma once

#include <utility>
#include <variant>

#include "tflite/ops/Status.h"

namespace tflite::ops {

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    // An ok Status carries no value, so it is stored as an error: a Result is never empty.
    Result(Status status) : state_(status.IsOk() ? Status::Error("no value") : std::move(status)) {}

    bool IsOk() const { return std::holds_alternative<T>(state_); }
    Status GetStatus() const { return IsOk() ? Status::Ok() : std::get<Status>(state_); }
    std::string Message() const { return GetStatus().Message(); }

    T& Value() & { return std::get<T>(state_); }
    const T& Value() const& { return std::get<T>(state_); }
    T&& Value() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

  private:
    std::variant<T, Status> state_;
};

}  // namespace tflite::ops
