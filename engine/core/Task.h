// Task<T>: a lazily started C++20 coroutine, awaitable from another Task, or started and left
// running with Forget(). Everything a Task does runs on the main thread unless it hops to a
// worker (SwitchToThreadPool) and back (SwitchToMainThread).
//
// Rules:
// - A Task starts only when awaited or forgotten. It is move-only; dropping an unstarted Task
//   destroys it without running it.
// - Forget(owner) starts the chain at once (up to its first suspension). An exception that leaves
//   a forgotten chain is caught and logged, never lost. With an owner, the chain ends (its frames
//   are destroyed, so its destructors run) when the owner's Lifetime ends; if the owner ends while
//   the chain itself is running, it is destroyed at its next suspension.
// - Parked coroutines are resumed only through their chain's state, so a destroyed chain is never
//   resumed (see Routine.h).
// - A Task starts later than its call, so a reference parameter may be dead by the time the body
//   reads it: Task coroutines take their inputs by value (or by reference only to what is sure
//   to outlive the task, such as `this` of an owner that hosts it).
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/core/Lifetime.h"
#include "engine/core/Routine.h"

namespace engine {

template <class T = void>
class Task;

namespace detail {

class PromiseBase {
  public:
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation)
                return promise.continuation;
            if (promise.ownedRoutine)
                FinishDetached(self, promise);
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { exception = std::current_exception(); }

    std::coroutine_handle<> continuation;
    std::weak_ptr<RoutineState> routine;
    // Set on the outermost frame of a forgotten chain only: the frame owns its chain's state.
    std::shared_ptr<RoutineState> ownedRoutine;
    std::exception_ptr exception;

  private:
    // Logs an escaped exception and destroys the finished outermost frame.
    static void FinishDetached(std::coroutine_handle<> self, PromiseBase& promise) noexcept;
};

template <class T>
class Promise final : public PromiseBase {
  public:
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& value) {
        result.emplace(std::forward<U>(value));
    }
    std::optional<T> result;
};

template <>
class Promise<void> final : public PromiseBase {
  public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

template <class P>
concept TaskPromise = std::derived_from<P, PromiseBase>;

// The chain a suspending coroutine belongs to.
template <TaskPromise P>
Resumption Park(std::coroutine_handle<P> handle) {
    return Resumption{handle, handle.promise().routine};
}

// Starts a chain whose outermost frame is `top`, optionally tied to an owner.
std::shared_ptr<RoutineState> StartDetached(std::coroutine_handle<> top, PromiseBase& promise,
                                            Lifetime* owner);

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }

    // Starts the task without awaiting it; see the header comment.
    void Forget(Lifetime* owner = nullptr) && {
        if (!handle_)
            return;
        auto handle = std::exchange(handle_, {});
        detail::StartDetached(handle, handle.promise(), owner);
    }
    void Forget(Lifetime& owner) && { std::move(*this).Forget(&owner); }

    struct Awaiter {
        Handle child;
        bool await_ready() noexcept { return !child; }
        template <detail::TaskPromise P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().continuation = parent;
            child.promise().routine = parent.promise().routine;
            return child;
        }
        T await_resume() {
            if (!child)
                throw std::logic_error("await of an empty Task");
            if (child.promise().exception)
                std::rethrow_exception(child.promise().exception);
            if constexpr (!std::is_void_v<T>)
                return std::move(*child.promise().result);
        }
    };
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

  private:
    void Reset() {
        if (handle_)
            std::exchange(handle_, {}).destroy();
    }
    Handle handle_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace engine
