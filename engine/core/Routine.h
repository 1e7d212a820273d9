// Internal bookkeeping of a started routine (a Task chain that was Forget()-ed). One state per
// chain; every awaiter that parks a coroutine records a weak reference to it, so a chain that
// was destroyed is never resumed.
#pragma once

#include <coroutine>
#include <memory>

namespace engine::detail {

struct RoutineState {
    std::coroutine_handle<> top;  // the outermost frame; destroying it destroys the chain
    bool running = false;         // inside resume() on the main thread
    bool away = false;            // running on a worker thread
    bool cancelled = false;       // to be destroyed at its next suspension
    bool done = false;
};

// A parked coroutine and the chain it belongs to.
struct Resumption {
    std::coroutine_handle<> handle;
    std::weak_ptr<RoutineState> routine;

    bool Alive() const {
        auto state = routine.lock();
        return state && !state->done && !state->cancelled;
    }
};

// Resumes a parked coroutine on the main thread, unless its chain was destroyed or cancelled;
// destroys a chain that was cancelled while it ran.
void Resume(const Resumption& resumption);

// Destroys the chain now (it must not be running) or, when it is running, at its next suspension.
void Cancel(const std::shared_ptr<RoutineState>& state);

}  // namespace engine::detail
