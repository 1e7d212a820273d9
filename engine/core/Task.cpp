/*
 * Starts, resumes and ends forgotten coroutine chains through their shared RoutineState.
 * StartDetached creates the state and makes the first Resume; the chain then ends in
 * FinishDetached when its outermost frame completes, or through Cancel. While running or away is
 * set the frames are in use, so Cancel only marks the chain and Resume destroys it later.
 */
#include "engine/core/Task.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"

namespace engine::detail {

namespace {

void Destroy(const std::shared_ptr<RoutineState>& state) {
    // Set first, so that a Cancel or Resume reached from a destructor in the frames returns at
    // once.
    state->done = true;
    state->top.destroy();  // the caller's reference keeps `state` alive through this
}

void LogEscaped(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        log::Error("Unhandled exception in a forgotten task: {}", e.what());
    } catch (...) {
        log::Error("Unhandled exception in a forgotten task (not a std::exception)");
    }
}

}  // namespace

void Resume(const Resumption& resumption) {
    auto state = resumption.routine.lock();
    if (!state || state->done)
        return;
    if (state->cancelled) {
        if (!state->running && !state->away)
            Destroy(state);
        return;
    }
    // Resumes can nest; only the outermost one may destroy a cancelled chain, as the inner ones
    // still have its frames on the stack.
    bool wasRunning = state->running;
    state->running = true;
    resumption.handle.resume();
    state->running = wasRunning;
    if (!wasRunning && state->cancelled && !state->done && !state->away)
        Destroy(state);
}

void Cancel(const std::shared_ptr<RoutineState>& state) {
    if (state->done)
        return;
    if (state->running || state->away) {
        state->cancelled = true;
    } else {
        Destroy(state);
    }
}

std::shared_ptr<RoutineState> StartDetached(std::coroutine_handle<> top, PromiseBase& promise,
                                            Lifetime* owner) {
    auto state = std::make_shared<RoutineState>();
    state->top = top;
    promise.routine = state;
    // The awaiters' references are weak; this one keeps the state alive as long as the outermost
    // frame.
    promise.ownedRoutine = state;
    if (owner)
        owner->Adopt(state);
    if (auto* loop = FrameLoop::Current())
        loop->Track(state);
    Resume({top, state});
    return state;
}

void PromiseBase::FinishDetached(std::coroutine_handle<> self, PromiseBase& promise) noexcept {
    // A copy, because destroying the frame also destroys the promise and its reference. The
    // exception is logged before that for the same reason.
    auto state = promise.ownedRoutine;
    if (promise.exception)
        LogEscaped(promise.exception);
    auto* loop = FrameLoop::Current();
    if (loop && !loop->IsMainThread()) {
        // Ended on a worker: the chain's state belongs to the main thread.
        loop->Post([self, state] {
            state->done = true;
            self.destroy();
        });
        return;
    }
    state->done = true;
    self.destroy();
}

}  // namespace engine::detail
