// The C++ behind the C ABI (sprout_ffi.h): one embedded module instance with its frame loop and
// a CallbackHostBridge that forwards sent texts to the host's C callback.
//
// The frame loop binds its main thread when it is built (FrameLoop::IsMainThread), so the loop,
// the bridge and (later) the module are built lazily by whichever thread runs the first frame:
// the caller of RunFrames, or the loop thread of StartLoopThread. That thread stays the only one
// that runs frames. Calls delivered before it exist are queued and posted, in order, when it
// is built.
//
// Threading: Deliver, Post and SetSendCallback from any thread; the rest from the host's thread.
// Errors: the constructor throws std::runtime_error when another frame loop is alive in the
// process; RunFrames and StartLoopThread throw std::logic_error when called against the frame
// rule above. The C layer turns these into error returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Settings.h"
#include "engine/host/HostBridge.h"

namespace sprout {

class FfiInstance {
  public:
    using SendCallback = void (*)(void* user, const char* text, size_t len);
    // Runs on the module's main thread at the start of a frame.
    using Job = std::function<void(engine::HostBridge& bridge)>;

    explicit FfiInstance(engine::Settings settings);
    ~FfiInstance();
    FfiInstance(const FfiInstance&) = delete;
    FfiInstance& operator=(const FfiInstance&) = delete;

    void SetSendCallback(SendCallback callback, void* user);
    void Deliver(std::string call, std::string text);
    void Post(Job job);

    void RunFrames(int count);
    void StartLoopThread();
    void StopLoopThread();

    const engine::Settings& Settings() const { return settings_; }

  private:
    struct Core;

    Core& EnsureCore();
    void SendToCallback(std::string_view text);
    void RunLoopThread();

    engine::Settings settings_;

    std::mutex callbackMutex_;
    SendCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;
    std::string callbackText_;  // NUL-terminated copy; main thread only, reused

    std::mutex coreMutex_;
    std::vector<Job> pending_;  // until the core exists
    std::unique_ptr<Core> core_;
    std::thread::id frameThread_;

    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopRequested_ = false;
    bool loopThreadStarted_ = false;
    std::thread loopThread_;
};

}  // namespace sprout
