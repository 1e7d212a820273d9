// Awaiters for Task coroutines, all driven by FrameLoop::Current():
//   co_await NextFrame();             resumes in the next frame
//   co_await Delay(s);                after s game seconds (scaled; never while time scale is 0)
//   co_await DelayRealtime(s);        after s real seconds
//   co_await WaitUntil(predicate);    in the first frame in which predicate() is true (at once if
//                                     it already is); the predicate is asked once per frame
//   co_await SwitchToThreadPool();    continues on a worker thread
//   co_await SwitchToMainThread();    continues on the main thread at the start of a frame
// A coroutine that continues on a worker must touch nothing of the main thread until it is back.
#pragma once

#include <functional>

#include "engine/core/FrameLoop.h"
#include "engine/core/Task.h"

namespace engine {

struct NextFrame {
    FrameLoop& loop = FrameLoop::Require();
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise P>
    void await_suspend(std::coroutine_handle<P> h) {
        loop.ParkNextFrame(detail::Park(h));
    }
    void await_resume() const noexcept {}
};

struct Delay {
    explicit Delay(double seconds, TimeKind kind = TimeKind::Game) : seconds(seconds), kind(kind) {}
    double seconds;
    TimeKind kind;
    FrameLoop& loop = FrameLoop::Require();
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise P>
    void await_suspend(std::coroutine_handle<P> h) {
        loop.ParkUntil(detail::Park(h), kind, loop.Now(kind) + seconds);
    }
    void await_resume() const noexcept {}
};

inline Delay DelayRealtime(double seconds) {
    return Delay(seconds, TimeKind::Real);
}

struct WaitUntil {
    explicit WaitUntil(std::function<bool()> ready) : ready(std::move(ready)) {}
    std::function<bool()> ready;
    FrameLoop& loop = FrameLoop::Require();
    bool await_ready() const { return ready(); }
    template <detail::TaskPromise P>
    void await_suspend(std::coroutine_handle<P> h) {
        loop.ParkWhile(detail::Park(h), std::move(ready));
    }
    void await_resume() const noexcept {}
};

struct SwitchToThreadPool {
    FrameLoop& loop = FrameLoop::Require();
    bool await_ready() const noexcept { return !loop.IsMainThread(); }
    template <detail::TaskPromise P>
    void await_suspend(std::coroutine_handle<P> h) {
        if (auto state = h.promise().routine.lock())
            state->away = true;
        loop.Workers().Post([h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

struct SwitchToMainThread {
    FrameLoop& loop = FrameLoop::Require();
    bool await_ready() const noexcept { return loop.IsMainThread(); }
    template <detail::TaskPromise P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::Resumption r = detail::Park(h);
        loop.Post([r] {
            if (auto state = r.routine.lock())
                state->away = false;
            detail::Resume(r);
        });
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
