// The frame loop: the engine's heartbeat and its main thread. Each Tick() is one frame:
//   1. time: frame count, unscaled delta from the clock, deltaTime = unscaled delta × time scale
//      (time scale 0 pauses game time; real time goes on);
//   2. jobs posted from other threads (Post), in order;
//   3. per-frame callbacks (OnUpdate), in order of registration;
//   4. timers that are due, then tweens;
//   5. coroutines parked on NextFrame, Delay, DelayRealtime and WaitUntil that are due.
// Everything here runs on the thread that calls Tick(), except Post(), which any thread may call.
// A frame that is idle after warm-up allocates nothing.
//
// Errors: an exception thrown by a posted job, a per-frame callback, a timer or a tween is caught
// at its call site and logged; the rest of the frame and later frames run as usual (a tween that
// throws stops). One faulty callback never ends the loop.
//
// The loop is process-wide like the engine it stands in for: the most recently constructed one is
// FrameLoop::Current() until it is destroyed. Awaiters and Forget() use it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Routine.h"
#include "engine/core/WorkerPool.h"

namespace engine {

enum class TimeKind { Game, Real };

enum class Ease { Linear, InQuad, OutQuad, InOutQuad };
float Evaluate(Ease ease, float t);

struct TweenOptions {
    Ease ease = Ease::Linear;
    int loops = 1;      // legs to play; -1 plays for ever
    bool yoyo = false;  // with loops > 1 or -1: every second leg runs backwards
    TimeKind time = TimeKind::Game;
    std::function<void()> onComplete;  // after the last leg; not called when killed
};

using TimerId = std::uint64_t;
using TweenId = std::uint64_t;

class FrameLoop {
  public:
    explicit FrameLoop(const Clock& clock, unsigned workerThreads = 2);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    static FrameLoop* Current();
    // Current(), or a logic_error when no loop exists.
    static FrameLoop& Require();

    void Tick();

    // Time, as of the current frame.
    std::int64_t FrameCount() const { return frameCount_; }
    double DeltaTime() const { return deltaTime_; }
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double Time() const { return gameTime_; }  // game seconds since start (scaled)
    double RealtimeSinceStartup() const { return realTime_; }
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
    double Now(TimeKind kind) const { return kind == TimeKind::Game ? gameTime_ : realTime_; }

    // Out of line on purpose: the thread id must be read afresh after a coroutine hops threads,
    // and an inlined read may be merged with one from before the hop.
    bool IsMainThread() const;

    // Any thread: runs `job` on the main thread at the start of the next frame.
    void Post(std::function<void()> job);
    // The same for an owner: the job is dropped when `owner` (a token taken on the main thread)
    // has ended by the time it would run.
    void Post(LifetimeToken owner, std::function<void()> job);
    WorkerPool& Workers() { return workers_; }

    // Called every frame while `owner` lives.
    void OnUpdate(Lifetime& owner, std::function<void()> callback);

    TimerId After(Lifetime& owner, double seconds, std::function<void()> callback,
                  TimeKind time = TimeKind::Game);
    TimerId Every(Lifetime& owner, double interval, std::function<void()> callback,
                  TimeKind time = TimeKind::Game);
    void CancelTimer(TimerId id);

    // Plays `apply(eased progress 0..1)` over `duration` seconds, per TweenOptions.
    TweenId Tween(Lifetime& owner, double duration, std::function<void(float)> apply,
                  TweenOptions options = {});
    // Stops a tween; with `complete`, first applies its end value and calls onComplete.
    void KillTween(TweenId id, bool complete = false);
    bool TweenActive(TweenId id) const;

    // Awaiter support: park a coroutine until a condition of the loop.
    void ParkNextFrame(detail::Resumption r);
    void ParkUntil(detail::Resumption r, TimeKind time, double due);
    void ParkWhile(detail::Resumption r, std::function<bool()> ready);

    // Routine bookkeeping: chains still alive when the loop goes are destroyed with it.
    void Track(const std::shared_ptr<detail::RoutineState>& routine);
    // Forgotten chains that have not ended yet (a runner waits for them before it exits).
    size_t LiveRoutineCount() const;

  private:
    struct Updater {
        LifetimeToken owner;
        std::function<void()> callback;
    };
    struct Timer {
        TimerId id;
        LifetimeToken owner;
        TimeKind time;
        double due;
        double interval;  // 0 for one-shot
        std::function<void()> callback;
        bool cancelled = false;
    };
    struct TweenState {
        TweenId id;
        LifetimeToken owner;
        double duration;
        double elapsed = 0;
        std::function<void(float)> apply;
        TweenOptions options;
        int legsDone = 0;
        bool killed = false;
    };
    struct TimedWait {
        detail::Resumption r;
        TimeKind time;
        double due;
    };
    struct CondWait {
        detail::Resumption r;
        std::function<bool()> ready;
    };

    void RunPosted();
    void RunUpdaters();
    void RunTimers();
    void RunTweens();
    void RunWaiters();
    static bool ApplyTweenStep(TweenState& tween, double delta);

    const Clock& clock_;
    std::thread::id mainThread_;
    double startTime_;
    double lastTime_;
    std::int64_t frameCount_ = 0;
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double gameTime_ = 0;
    double realTime_ = 0;
    double timeScale_ = 1;

    struct PostedJob {
        LifetimeToken owner;
        bool owned;
        std::function<void()> job;
    };

    std::mutex postMutex_;
    std::vector<PostedJob> posted_;
    std::vector<PostedJob> postedRunning_;

    // Deques: callbacks may register more while they run, and a deque's elements stay put.
    std::deque<Updater> updaters_;
    std::deque<Timer> timers_;
    std::deque<TweenState> tweens_;
    std::uint64_t nextId_ = 1;

    std::vector<detail::Resumption> nextFrame_;
    std::vector<TimedWait> timed_;
    std::vector<CondWait> conditions_;
    std::vector<detail::Resumption> due_;  // scratch of RunWaiters, kept to avoid allocation
    std::vector<TimedWait> timedDue_;
    std::vector<std::weak_ptr<detail::RoutineState>> routines_;
    FrameLoop* previous_;

    WorkerPool workers_;  // last: joined first, before the queues it posts to go
};

}  // namespace engine
