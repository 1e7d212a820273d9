// The desktop runner: one frame loop on the steady clock, the host on stdin/stdout, frames at
// about 60 per second (each frame sleeps what is left of its 1/60 s). Run() returns when end of
// input has been read, every line before it delivered and one more frame has run the work those
// deliveries posted (and, with a busy check, that work has settled or its grace time is up), when
// RequestStop() was called, or when SIGINT or SIGTERM arrives; all are a clean stop (exit 0).
//
// Later code extends it by registering receivers on Bridge() before Run(). Until then every call
// is an unknown call and is logged as "host call <name>: <text>" (masked like every log line).
//
// Threading: construct and run on the main thread. The constructor blocks SIGINT, SIGTERM and
// SIGPIPE for the whole process before any thread starts (threads inherit the mask); Run() takes
// stop signals from the pending set once a frame, so no handler or global flag is needed, and a
// host that closes stdout gives a failed write instead of killing the process.
// Errors: the constructor and Run() do not throw for input or output problems (they are logged);
// a settings value "logFile" that cannot be opened is logged and the runner goes on without it.
#pragma once

#include <csignal>
#include <functional>
#include <iosfwd>
#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Settings.h"
#include "engine/host/StdioHostBridge.h"

namespace sprout {

class Runner {
  public:
    Runner(engine::Settings settings, std::shared_ptr<std::istream> input, std::ostream& output);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Pumps frames until the stop described above; returns the process exit code.
    int Run();

    // After input has ended, frames go on while `busy()` says work is under way, for at most
    // `graceSeconds` of real time (so "startdata" piped in still reaches its first screen).
    void SetBusyCheck(std::function<bool()> busy, double graceSeconds);
    // Called every frame right before and right after the loop's Tick (the window's events,
    // drawing). Either may be empty.
    void SetFrameHooks(std::function<void()> beforeTick, std::function<void()> afterTick);
    // Stops at the end of the current frame.
    void RequestStop() { stopRequested_ = true; }

    engine::FrameLoop& Loop() { return loop_; }
    engine::HostBridge& Bridge() { return bridge_; }
    const engine::Settings& Settings() const { return settings_; }

  private:
    static sigset_t BlockStopSignals();
    bool StopSignalArrived() const;

    sigset_t previousMask_;  // first: the mask is set before the loop's workers start
    sigset_t stopSignals_;
    engine::Settings settings_;
    engine::SteadyClock clock_;
    engine::FrameLoop loop_;
    engine::StdioHostBridge bridge_;
    std::function<bool()> busy_;
    std::function<void()> beforeTick_;
    std::function<void()> afterTick_;
    double graceSeconds_ = 0;
    bool stopRequested_ = false;
};

}  // namespace sprout
