/*
 * Drives the frame loop at a fixed pace until a stop request, a stop signal or the end of host
 * input. Stop signals are blocked on construction and polled between frames, so they end the loop
 * at a frame boundary. Once input ends, the busy check can keep frames running until the grace
 * time is spent. The destructor drains pending signals before it restores the old mask.
 */
#include "apps/sprout/Runner.h"

#include <pthread.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/Log.h"

namespace sprout {

namespace {

// Integer division gives 16,666,666 ns, just under 1/60 s.
constexpr std::chrono::nanoseconds kFrame{1'000'000'000 / 60};

engine::StdioHostBridgeOptions BridgeOptions(const engine::Settings& settings) {
    engine::StdioHostBridgeOptions options;
    // A missing setting reads as 0 and keeps the default silently; a value of 0 or -5 that is
    // present keeps it too, but with a warning.
    const auto maxLine = settings.GetInt("maxHostLineBytes", 0);
    if (maxLine > 0)
        options.maxLineBytes = static_cast<std::size_t>(maxLine);
    else if (settings.Has("maxHostLineBytes"))
        engine::log::Warning("Setting maxHostLineBytes must be positive; using {}",
                             options.maxLineBytes);
    return options;
}

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

sigset_t Runner::BlockStopSignals() {
    sigset_t block = StopSignalSet();
    // SIGPIPE is blocked but left out of StopSignalSet, so a closed pipe does not count as a stop
    // request.
    sigaddset(&block, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    return previous;
}

Runner::Runner(engine::Settings settings, std::shared_ptr<std::istream> input, std::ostream& output)
    : previousMask_(BlockStopSignals()),
      stopSignals_(StopSignalSet()),
      settings_(std::move(settings)),
      loop_(clock_),
      bridge_(loop_, std::move(input), output, BridgeOptions(settings_)) {
    // Set before the first log line below, so that the start message can reach the file.
    if (auto logFile = settings_.GetString("logFile"); !logFile.empty())
        engine::log::SetFile(logFile);
    bridge_.SetUnknownCallHandler([](std::string_view name, std::string_view text) {
        engine::log::Info("host call {}: {}", name, text);
    });
    engine::log::Info("Sprout runner started (settings: {})", settings_.Source());
}

Runner::~Runner() {
    // Signals that arrived while blocked (a SIGPIPE from a closed stdout, a second SIGTERM) would
    // be delivered, and kill the process, the moment the mask is restored: take them first.
    sigset_t pending = stopSignals_;
    sigaddset(&pending, SIGPIPE);
    timespec noWait{0, 0};
    while (sigtimedwait(&pending, nullptr, &noWait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool Runner::StopSignalArrived() const {
    timespec noWait{0, 0};
    siginfo_t info;
    // With a zero timeout this polls: it takes one pending signal and returns its number, or
    // returns -1 at once when there is none.
    int signal = sigtimedwait(&stopSignals_, &info, &noWait);
    if (signal <= 0)
        return false;
    engine::log::Info("Stopping on signal {}", signal);
    return true;
}

void Runner::SetBusyCheck(std::function<bool()> busy, double graceSeconds) {
    busy_ = std::move(busy);
    graceSeconds_ = graceSeconds;
}

void Runner::SetFrameHooks(std::function<void()> beforeTick, std::function<void()> afterTick) {
    beforeTick_ = std::move(beforeTick);
    afterTick_ = std::move(afterTick);
}

int Runner::Run() {
    auto frameStart = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> inputEndedAt;
    while (!stopRequested_ && !StopSignalArrived()) {
        if (beforeTick_)
            beforeTick_();
        loop_.Tick();
        if (afterTick_)
            afterTick_();
        if (bridge_.InputEnded()) {
            auto now = std::chrono::steady_clock::now();
            // Set only once, so the grace time counts from the first frame that saw the end of
            // input and later frames don't extend it.
            if (!inputEndedAt) {
                inputEndedAt = now;
                loop_.Tick();  // what the last deliveries posted
            }
            bool settled = !busy_ || !busy_();
            // The default grace of 0 stops on this first pass even if busy; with 2 seconds, a busy
            // loop goes on until it settles or 2 seconds have passed.
            if (settled || now - *inputEndedAt >= std::chrono::duration<double>(graceSeconds_)) {
                if (!settled)
                    engine::log::Warning("Work still under way at exit");
                engine::log::Info("Host input ended; stopping");
                break;
            }
        }
        frameStart += kFrame;
        auto now = std::chrono::steady_clock::now();
        // A frame due at 16.7 ms that finishes at 40 ms moves the schedule to 40, so the next is
        // due at 56.7; one finishing at 10 ms sleeps 6.7 ms.
        if (frameStart < now)
            frameStart = now;  // a late frame does not make the next ones hurry
        std::this_thread::sleep_until(frameStart);
    }
    return 0;
}

}  // namespace sprout
