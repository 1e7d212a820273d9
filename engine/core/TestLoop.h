// A frame loop on a manual clock, for tests: time moves only in Step(), so routines that wait for
// seconds run in microseconds. Run() drives a Task to its end and returns its result (or throws
// its exception, or a timeout error when it has not ended within `maxFrames`).
#pragma once

#include <chrono>
#include <optional>
#include <thread>
#include <stdexcept>

#include "engine/core/Awaiters.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Task.h"

namespace engine {

class TestLoop {
  public:
    explicit TestLoop(unsigned workerThreads = 2) : loop(clock, workerThreads) {}

    void Step(double seconds = 1.0 / 60) {
        clock.Advance(seconds);
        loop.Tick();
    }
    void Steps(int frames, double seconds = 1.0 / 60) {
        for (int i = 0; i < frames; ++i)
            Step(seconds);
    }
    // Steps until `done()` or `maxFrames`; returns whether done() became true. After the first
    // hundred frames each frame also yields a little wall time, so work on a worker thread or a
    // socket gets its chance even on a loaded machine.
    template <class Pred>
    bool StepUntil(Pred done, int maxFrames = 10000, double seconds = 1.0 / 60) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            Step(seconds);
            if (i >= 100) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }

    template <class T>
    T Run(Task<T> task, int maxFrames = 10000, double seconds = 1.0 / 60) {
        struct Outcome {
            bool done = false;
            std::exception_ptr error;
            std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        };
        auto outcome = std::make_shared<Outcome>();
        Driver(std::move(task), outcome).Forget();
        // Work that hops to a worker needs wall time, so keep stepping until it is back.
        if (!StepUntil([&] { return outcome->done; }, maxFrames, seconds)) {
            throw std::runtime_error("task did not finish within the frame budget");
        }
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*outcome->value);
    }

    ManualClock clock;
    FrameLoop loop;

  private:
    template <class T, class O>
    static Task<void> Driver(Task<T> task, std::shared_ptr<O> outcome) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                outcome->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
    }
};

}  // namespace engine
