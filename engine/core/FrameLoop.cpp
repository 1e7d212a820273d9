#include "engine/core/FrameLoop.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Read by worker threads (awaiters, the end of a task on a worker); written by the main thread.
std::atomic<FrameLoop*> currentLoop{nullptr};

// One faulty callback must not end the frame, nor the session: it is logged and the frame goes
// on. Returns false when `call` threw.
template <class Call>
bool Contained(const char* site, Call&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        log::Error("{} failed: {}", site, e.what());
    } catch (...) {
        log::Error("{} failed with a non-standard exception", site);
    }
    return false;
}
}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    }
    return t;
}

FrameLoop::FrameLoop(const Clock& clock, unsigned workerThreads)
    : clock_(clock),
      mainThread_(std::this_thread::get_id()),
      startTime_(clock.Now()),
      lastTime_(startTime_),
      previous_(currentLoop),
      workers_(workerThreads) {
    currentLoop = this;
}

FrameLoop::~FrameLoop() {
    // Workers first: a chain on a worker may still need this loop to hop back. Once they are
    // joined, nothing runs away from the main thread, and what they posted back is dropped.
    workers_.Stop();
    {
        std::lock_guard lock(postMutex_);
        posted_.clear();
    }
    // Chains still parked would leak their frames; destroy them while the loop still exists.
    auto routines = std::move(routines_);
    for (auto& weak : routines) {
        if (auto state = weak.lock()) {
            state->away = false;
            detail::Cancel(state);
        }
    }
    FrameLoop* self = this;
    currentLoop.compare_exchange_strong(self, previous_);
}

FrameLoop* FrameLoop::Current() {
    return currentLoop;
}

FrameLoop& FrameLoop::Require() {
    if (!currentLoop)
        throw std::logic_error("no frame loop is running");
    return *currentLoop;
}

bool FrameLoop::IsMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

void FrameLoop::Tick() {
    double now = clock_.Now();
    unscaledDeltaTime_ = std::max(0.0, now - lastTime_);
    lastTime_ = now;
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    gameTime_ += deltaTime_;
    realTime_ = now - startTime_;
    ++frameCount_;

    RunPosted();
    RunUpdaters();
    RunTimers();
    RunTweens();
    RunWaiters();
}

void FrameLoop::Post(std::function<void()> job) {
    std::lock_guard lock(postMutex_);
    posted_.push_back({LifetimeToken(), false, std::move(job)});
}

void FrameLoop::Post(LifetimeToken owner, std::function<void()> job) {
    std::lock_guard lock(postMutex_);
    posted_.push_back({std::move(owner), true, std::move(job)});
}

void FrameLoop::RunPosted() {
    {
        std::lock_guard lock(postMutex_);
        postedRunning_.swap(posted_);
    }
    for (auto& posted : postedRunning_) {
        if (posted.owned && !Alive(posted.owner))
            continue;  // its owner has gone
        Contained("Posted job", posted.job);
    }
    postedRunning_.clear();
}

void FrameLoop::OnUpdate(Lifetime& owner, std::function<void()> callback) {
    updaters_.push_back({owner.Token(), std::move(callback)});
}

void FrameLoop::RunUpdaters() {
    // Callbacks may register more; those start next frame.
    size_t count = updaters_.size();
    bool anyEnded = false;
    for (size_t i = 0; i < count; ++i) {
        if (!Alive(updaters_[i].owner)) {
            anyEnded = true;
            continue;
        }
        Contained("Per-frame callback", updaters_[i].callback);
    }
    if (anyEnded)
        std::erase_if(updaters_, [](const auto& u) { return !Alive(u.owner); });
}

TimerId FrameLoop::After(Lifetime& owner, double seconds, std::function<void()> callback,
                         TimeKind time) {
    TimerId id = nextId_++;
    timers_.push_back({id, owner.Token(), time, Now(time) + seconds, 0, std::move(callback)});
    return id;
}

TimerId FrameLoop::Every(Lifetime& owner, double interval, std::function<void()> callback,
                         TimeKind time) {
    if (interval <= 0)
        throw std::invalid_argument("timer interval must be positive");
    TimerId id = nextId_++;
    timers_.push_back(
        {id, owner.Token(), time, Now(time) + interval, interval, std::move(callback)});
    return id;
}

void FrameLoop::CancelTimer(TimerId id) {
    for (auto& timer : timers_) {
        if (timer.id == id)
            timer.cancelled = true;
    }
}

void FrameLoop::RunTimers() {
    size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        // Catch up on intervals missed by a long frame, within a bound.
        for (int fired = 0; fired < 1000; ++fired) {
            Timer& timer = timers_[i];
            if (timer.cancelled || !Alive(timer.owner) || timer.due > Now(timer.time))
                break;
            if (timer.interval > 0) {
                timer.due += timer.interval;
            } else {
                timer.cancelled = true;
            }
            // A throwing interval timer waits for its next frame instead of catching up.
            if (!Contained("Timer", timer.callback))
                break;
        }
    }
    std::erase_if(timers_, [](const Timer& t) { return t.cancelled || !Alive(t.owner); });
}

TweenId FrameLoop::Tween(Lifetime& owner, double duration, std::function<void(float)> apply,
                         TweenOptions options) {
    TweenId id = nextId_++;
    TweenState tween{id, owner.Token(),    std::max(0.0, duration),
                     0,  std::move(apply), std::move(options)};
    tween.apply(Evaluate(tween.options.ease, 0));
    tweens_.push_back(std::move(tween));
    return id;
}

void FrameLoop::KillTween(TweenId id, bool complete) {
    for (auto& tween : tweens_) {
        if (tween.id != id || tween.killed)
            continue;
        tween.killed = true;
        if (complete && Alive(tween.owner)) {
            bool backwards =
                tween.options.yoyo && tween.options.loops > 0 && tween.options.loops % 2 == 0;
            tween.apply(Evaluate(tween.options.ease, backwards ? 0.0f : 1.0f));
            if (tween.options.onComplete)
                tween.options.onComplete();
        }
    }
}

bool FrameLoop::TweenActive(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const TweenState& t) {
        return t.id == id && !t.killed && Alive(t.owner);
    });
}

// Advances one tween; returns true when it has played its last leg.
bool FrameLoop::ApplyTweenStep(TweenState& tween, double delta) {
    const TweenOptions& o = tween.options;
    tween.elapsed += delta;
    for (int guard = 0; guard < 100000; ++guard) {
        bool backwards = o.yoyo && tween.legsDone % 2 == 1;
        double legProgress = tween.duration <= 0 ? 1.0 : tween.elapsed / tween.duration;
        float t = static_cast<float>(std::min(1.0, legProgress));
        tween.apply(Evaluate(o.ease, backwards ? 1 - t : t));
        if (legProgress < 1.0)
            return false;
        tween.elapsed = tween.duration <= 0 ? 0 : tween.elapsed - tween.duration;
        ++tween.legsDone;
        if (o.loops >= 0 && tween.legsDone >= std::max(1, o.loops))
            return true;
        if (tween.duration <= 0)
            return false;  // an endless zero-length tween: one leg a frame
        if (tween.elapsed <= 0)
            return false;
    }
    return false;
}

void FrameLoop::RunTweens() {
    size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        if (tweens_[i].killed || !Alive(tweens_[i].owner))
            continue;
        double delta = tweens_[i].options.time == TimeKind::Game ? deltaTime_ : unscaledDeltaTime_;
        if (delta <= 0 && tweens_[i].duration > 0)
            continue;
        bool finished = false;
        // A tween whose step throws stops there: its later values would build on a broken one.
        if (!Contained("Tween", [&] { finished = ApplyTweenStep(tweens_[i], delta); })) {
            tweens_[i].killed = true;
            continue;
        }
        if (finished) {
            tweens_[i].killed = true;
            if (tweens_[i].options.onComplete)
                Contained("Tween completion", tweens_[i].options.onComplete);
        }
    }
    std::erase_if(tweens_, [](const TweenState& t) { return t.killed || !Alive(t.owner); });
}

void FrameLoop::ParkNextFrame(detail::Resumption r) {
    nextFrame_.push_back(std::move(r));
}

void FrameLoop::ParkUntil(detail::Resumption r, TimeKind time, double due) {
    timed_.push_back({std::move(r), time, due});
}

void FrameLoop::ParkWhile(detail::Resumption r, std::function<bool()> ready) {
    conditions_.push_back({std::move(r), std::move(ready)});
}

void FrameLoop::Track(const std::shared_ptr<detail::RoutineState>& routine) {
    if (routines_.size() >= 64 && routines_.size() == routines_.capacity()) {
        std::erase_if(routines_, [](const auto& weak) { return weak.expired(); });
    }
    routines_.push_back(routine);
}

size_t FrameLoop::LiveRoutineCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](const auto& weak) {
        auto state = weak.lock();
        return state && !state->done;
    });
}

void FrameLoop::RunWaiters() {
    // Everything parked before this point is due; what resumed coroutines park waits for later.
    auto& due = due_;
    auto& timedDue = timedDue_;
    due.swap(nextFrame_);

    std::erase_if(timed_, [&](TimedWait& w) {
        if (!w.r.Alive())
            return true;
        if (w.due > Now(w.time))
            return false;
        timedDue.push_back(std::move(w));
        return true;
    });
    std::stable_sort(timedDue.begin(), timedDue.end(),
                     [](const TimedWait& a, const TimedWait& b) { return a.due < b.due; });
    for (auto& w : timedDue)
        due.push_back(std::move(w.r));

    // A predicate may read its coroutine's frame: only ask it while the chain lives.
    std::erase_if(conditions_, [&](CondWait& w) {
        if (!w.r.Alive())
            return true;
        if (!w.ready())
            return false;
        due.push_back(std::move(w.r));
        return true;
    });

    timedDue.clear();

    for (auto& r : due)
        detail::Resume(r);
    due.clear();
}

}  // namespace engine
