/*
 * Runs an engine frame loop for a host, on the thread that asks for the first frame or on a thread
 * of its own. Jobs wait in pending_ until EnsureCore builds the loop and the bridge, and go to the
 * loop's own queue from then on; texts sent by the bridge return through SendToCallback.
 * callbackMutex_ guards the callback pair, coreMutex_ the core and the waiting jobs, stopMutex_
 * the loop thread's flags. Where two are held together, stopMutex_ is taken before coreMutex_.
 */
#include "apps/ffi/FfiInstance.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/host/CallbackHostBridge.h"

namespace sprout {

namespace {
// Integer division: 16,666,666 ns.
constexpr std::chrono::nanoseconds kFrame{1'000'000'000 / 60};
}

// The loop is built from clock, so clock must be declared before it; destruction runs the other
// way, bridge first and clock last.
struct FfiInstance::Core {
    engine::SteadyClock clock;
    engine::FrameLoop loop{clock};
    engine::CallbackHostBridge bridge;
};

FfiInstance::FfiInstance(engine::Settings settings) : settings_(std::move(settings)) {
    if (engine::FrameLoop::Current())
        throw std::runtime_error("another Sprout instance (frame loop) is alive in this process");
    if (auto logFile = settings_.GetString("logFile"); !logFile.empty())
        engine::log::SetFile(logFile);
}

FfiInstance::~FfiInstance() {
    // Must come before coreMutex_ is taken: a loop thread still inside EnsureCore needs that
    // mutex, and joining it with the mutex held would deadlock.
    StopLoopThread();
    // After the join nothing else runs frames, so the core may go from this thread.
    std::lock_guard lock(coreMutex_);
    core_.reset();
}

void FfiInstance::SetSendCallback(SendCallback callback, void* user) {
    std::lock_guard lock(callbackMutex_);
    callback_ = callback;
    callbackUser_ = user;
}

void FfiInstance::Deliver(std::string call, std::string text) {
    // The job owns both strings, because it runs in a later frame, when the caller's arguments are
    // gone.
    Post([call = std::move(call), text = std::move(text)](engine::HostBridge& bridge) {
        bridge.Deliver(call, text);
    });
}

void FfiInstance::Post(Job job) {
    std::lock_guard lock(coreMutex_);
    // Tested under the same lock that EnsureCore holds while it builds and empties the queue, so a
    // job lands either in pending_ before that or in the loop after it, and none is lost or
    // overtakes an older one.
    if (!core_) {
        pending_.push_back(std::move(job));
        return;
    }
    core_->loop.Post([bridge = &core_->bridge, job = std::move(job)] { job(*bridge); });
}

FfiInstance::Core& FfiInstance::EnsureCore() {
    std::lock_guard lock(coreMutex_);
    if (core_)
        return *core_;
    // Asked again here because the constructor builds no loop, and another one may have come alive
    // since.
    if (engine::FrameLoop::Current())
        throw std::runtime_error("another frame loop is alive in this process");
    core_ = std::make_unique<Core>();
    frameThread_ = std::this_thread::get_id();
    core_->bridge.SetSendFunction([this](std::string_view text) { SendToCallback(text); });
    core_->bridge.SetUnknownCallHandler([](std::string_view name, std::string_view text) {
        engine::log::Info("host call {}: {}", name, text);
    });
    for (auto& job : pending_)
        core_->loop.Post([bridge = &core_->bridge, job = std::move(job)] { job(*bridge); });
    pending_.clear();
    return *core_;
}

void FfiInstance::SendToCallback(std::string_view text) {
    SendCallback callback;
    void* user;
    {
        // The pair is copied under the lock and called outside it, so the host may call
        // SetSendCallback from within its callback without a deadlock.
        std::lock_guard lock(callbackMutex_);
        callback = callback_;
        user = callbackUser_;
    }
    if (!callback) {
        engine::log::Warning("Text for the host dropped: no send callback is set");
        return;
    }
    callbackText_.assign(text);
    callback(user, callbackText_.c_str(), callbackText_.size());
}

void FfiInstance::RunFrames(int count) {
    {
        std::lock_guard lock(stopMutex_);
        if (loopThreadStarted_)
            throw std::logic_error("frames run on Sprout's loop thread; sprout_run_frames refused");
    }
    // Comes before the thread check: on the first call it records this thread in frameThread_, so
    // the check then passes.
    Core& core = EnsureCore();
    if (frameThread_ != std::this_thread::get_id())
        throw std::logic_error("frames must run on the thread that ran the first frame");
    for (int i = 0; i < count; ++i)
        core.loop.Tick();
}

void FfiInstance::StartLoopThread() {
    std::lock_guard lock(stopMutex_);
    if (loopThreadStarted_)
        throw std::logic_error("the loop thread can be started once per instance");
    {
        std::lock_guard coreLock(coreMutex_);
        if (core_)
            throw std::logic_error(
                "frames were run by the caller; the loop thread cannot take over");
    }
    loopThreadStarted_ = true;
    // A StopLoopThread before the start leaves this true, and the new thread would then run no
    // frame.
    stopRequested_ = false;
    loopThread_ = std::thread(&FfiInstance::RunLoopThread, this);
}

void FfiInstance::StopLoopThread() {
    {
        std::lock_guard lock(stopMutex_);
        // Set under the mutex so that the change cannot fall between the loop thread's test of the
        // flag and its sleep, where the wake-up would be missed.
        stopRequested_ = true;
    }
    stopWake_.notify_all();
    if (loopThread_.joinable())
        loopThread_.join();
}

void FfiInstance::RunLoopThread() {
    Core* core = nullptr;
    try {
        // An exception that left the thread function would terminate the process, so it is logged
        // and the thread ends.
        core = &EnsureCore();
    } catch (const std::exception& e) {
        engine::log::Error("Sprout loop thread cannot start: {}", e.what());
        return;
    }
    auto frameStart = std::chrono::steady_clock::now();
    std::unique_lock lock(stopMutex_);
    while (!stopRequested_) {
        // Released during the frame, so that StopLoopThread can set its flag without waiting for
        // the frame to end.
        lock.unlock();
        try {
            core->loop.Tick();
        } catch (const std::exception& e) {
            engine::log::Error("Frame failed: {}", e.what());
        }
        // A frame that took 5 ms is followed by the next one 16.7 ms after its start; after one of
        // 40 ms the next is due at once, and the missed frames are not made up in a burst.
        frameStart = std::max(frameStart + kFrame, std::chrono::steady_clock::now());
        lock.lock();
        stopWake_.wait_until(lock, frameStart, [this] { return stopRequested_; });
    }
}

}  // namespace sprout
