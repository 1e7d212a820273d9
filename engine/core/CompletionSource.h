// A one-shot completion source: some code completes it once (result or exception), any number of
// coroutines await it. Awaiters parked before completion resume synchronously inside
// TrySetResult / TrySetException, in the order they parked; awaiting a completed source does not
// suspend. Copies share one state, so a callback can capture a copy and complete it.
// Main thread only; other threads complete it through FrameLoop::Post.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/Task.h"

namespace engine {

template <class T = void>
class CompletionSource {
    struct Empty {};
    using Value = std::conditional_t<std::is_void_v<T>, Empty, T>;

    struct State {
        std::optional<Value> value;
        std::exception_ptr exception;
        std::vector<detail::Resumption> waiters;
        bool Completed() const { return value.has_value() || exception; }
    };

  public:
    CompletionSource() : state_(std::make_shared<State>()) {}

    bool Completed() const { return state_->Completed(); }

    template <class... U>
    bool TrySetResult(U&&... value) {
        if (state_->Completed())
            return false;
        state_->value.emplace(std::forward<U>(value)...);
        Wake();
        return true;
    }

    bool TrySetException(std::exception_ptr exception) {
        if (state_->Completed())
            return false;
        state_->exception =
            exception ? exception : std::make_exception_ptr(std::runtime_error("failed"));
        Wake();
        return true;
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->Completed(); }
        template <detail::TaskPromise P>
        void await_suspend(std::coroutine_handle<P> h) {
            state->waiters.push_back(detail::Park(h));
        }
        T await_resume() const {
            if (state->exception)
                std::rethrow_exception(state->exception);
            if constexpr (!std::is_void_v<T>)
                return T(*state->value);
        }
    };

    Awaiter Wait() const { return Awaiter{state_}; }
    Awaiter operator co_await() const { return Wait(); }

  private:
    void Wake() {
        auto state = state_;  // a resumed waiter may drop the last other copy
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto& waiter : waiters)
            detail::Resume(waiter);
    }

    std::shared_ptr<State> state_;
};

}  // namespace engine
