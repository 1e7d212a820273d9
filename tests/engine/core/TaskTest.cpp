/*
 * Checks the coroutine Task, its awaiters and CompletionSource on a TestLoop, which the tests
 * advance by hand. A task does nothing until it is awaited, passed to Run or released with Forget;
 * Forget runs it at once up to its first real suspension, and later steps of the loop resume it. A
 * routine given a Lifetime is destroyed with it, together with the frames it awaits, though never
 * while its code is running. The loop must exist before a routine starts, and the flags that a
 * frame writes from its destructor must outlive the loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "engine/core/Awaiters.h"
#include "engine/core/CompletionSource.h"
#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"

namespace engine {
namespace {

using Steps = std::vector<std::string>;

Task<int> Add(int a, int b) {
    co_return a + b;
}

// Awaiting Add takes no frame because it never suspends, while NextFrame gives control back to the
// loop. The result is (1 + 2) * 10 = 30.
Task<int> Nested(Steps& steps) {
    steps.push_back("outer start");
    int v = co_await Add(1, 2);
    steps.push_back("inner done");
    co_await NextFrame();
    steps.push_back("after frame");
    co_return v * 10;
}

TEST(Task, IsLazyAndRunsInOrder) {
    TestLoop t;
    Steps steps;
    auto task = Nested(steps);
    EXPECT_TRUE(steps.empty()) << "a task must not start before it is awaited";
    EXPECT_EQ(t.Run(std::move(task)), 30);
    EXPECT_EQ(steps, (Steps{"outer start", "inner done", "after frame"}));
}

// The function is taken by value so that it lives in the coroutine frame across the wait for the
// next frame.
Task<size_t> CallLater(std::function<size_t()> f) {
    co_await NextFrame();
    co_return f();
}

// Capturing lambdas passed as temporaries inside co_await: some compilers destroy them twice.
TEST(Task, CapturingLambdaTemporariesInsideCoAwaitAreDestroyedOnce) {
    TestLoop t;
    auto body = []() -> Task<size_t> {
        // A hundred characters do not fit the small-string buffers of common libraries, so each
        // captured copy owns heap memory and destroying one twice would be a double free.
        std::string name(100, 'x');
        co_await WaitUntil([name] { return !name.empty(); });
        size_t n = co_await CallLater([name] { return name.size(); });
        // Here the conversion to std::function is written out, while the call above leaves it
        // implicit. Both return 100, hence the expected 200.
        co_return n + co_await CallLater(std::function<size_t()>([name] { return name.size(); }));
    };
    EXPECT_EQ(t.Run(body()), 200u);
}

TEST(Task, DroppedUnstartedTaskNeverRuns) {
    TestLoop t;
    Steps steps;
    { auto task = Nested(steps); }
    EXPECT_TRUE(steps.empty());
}

// Throws only after a suspension, so the exception leaves from a resumed frame and not from the
// call that started the task.
Task<void> Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

Task<std::string> Catches() {
    try {
        co_await Throws();
    } catch (const std::exception& e) {
        co_return std::string("caught ") + e.what();
    }
    co_return "none";
}

TEST(Task, ExceptionsReachTheAwaiter) {
    TestLoop t;
    EXPECT_EQ(t.Run(Catches()), "caught boom");
    // With no awaiter to catch it, the exception comes out of Run itself.
    EXPECT_THROW(t.Run(Throws()), std::runtime_error);
}

TEST(Task, ForgetRunsAtOnceAndLogsAnEscapedException) {
    TestLoop t;
    log::ScopedLogCapture capture;
    Steps steps;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are stored in
    // the coroutine frame, but captures would stay in the temporary closure, which is gone at the
    // end of this statement while the routine is still suspended.
    [](Steps& s) -> Task<void> {
        s.push_back("started");
        co_await NextFrame();
        s.push_back("resumed");
        throw std::runtime_error("lost?");
    }(steps)
                        .Forget();
    EXPECT_EQ(steps, (Steps{"started"}));
    t.Step();
    EXPECT_EQ(steps, (Steps{"started", "resumed"}));
    EXPECT_TRUE(capture.Contains("lost?"));
    EXPECT_EQ(capture.Lines().at(0).level, log::Level::Error);
}

struct Flag {  // records that a coroutine frame was destroyed
    bool* destroyed;
    ~Flag() { *destroyed = true; }
};

// The delay is far longer than a test's ordinary steps, so the routine stays parked until
// something destroys it. "never" in the steps would mean that it was resumed.
Task<void> WaitForever(Steps& steps, bool& destroyed) {
    Flag flag{&destroyed};
    steps.push_back("waiting");
    co_await Delay(1e9);
    steps.push_back("never");
}

// Holds a flag of its own so that a test can tell the destruction of the awaiting frame from that
// of the awaited one.
Task<void> Outer(Steps& steps, bool& innerDestroyed, bool& outerDestroyed) {
    Flag flag{&outerDestroyed};
    co_await WaitForever(steps, innerDestroyed);
}

TEST(Task, OwnerEndDestroysTheWholeChain) {
    TestLoop t;
    Steps steps;
    bool inner = false, outer = false;
    auto owner = std::make_unique<Lifetime>();
    Outer(steps, inner, outer).Forget(*owner);
    t.Steps(3);
    EXPECT_FALSE(inner);
    // Both frames must be gone when this call returns, with no further step of the loop.
    owner.reset();
    EXPECT_TRUE(inner) << "locals of the awaited frame must be destroyed";
    EXPECT_TRUE(outer);
    // Steps this long would make the delay due if it were still registered, and "never" would then
    // appear or a destroyed frame be resumed.
    t.Steps(3, 1e9);
    EXPECT_EQ(steps, (Steps{"waiting"}));
}

TEST(Task, OwnerEndedFromInsideItsOwnRoutineStopsAtTheNextSuspension) {
    TestLoop t;
    Steps steps;
    // Forget starts the routine at once, so the owner passed to it is already destroyed before
    // Forget returns. Forget therefore must not rely on the owner after the first run of the body.
    auto owner = std::make_unique<Lifetime>();
    [](Steps& s, std::unique_ptr<Lifetime>& o) -> Task<void> {
        s.push_back("before");
        // A frame cannot be destroyed while its own code runs, so the routine goes on to the next
        // co_await and ends there.
        o.reset();  // the routine's own owner goes away while it runs
        s.push_back("same frame");
        co_await NextFrame();
        s.push_back("never");
    }(steps, owner)
                                                      .Forget(*owner);
    t.Steps(3);
    EXPECT_EQ(steps, (Steps{"before", "same frame"}));
}

TEST(Task, ResetEndsRoutinesAndTheOwnerCanHostNewOnes) {
    TestLoop t;
    int ticks = 0;
    Lifetime owner;
    auto counter = [](int& n) -> Task<void> {
        for (;;) {
            co_await NextFrame();
            ++n;
        }
    };
    // Forget only reaches the first NextFrame, so each later step adds exactly one tick.
    counter(ticks).Forget(owner);
    t.Steps(2);
    // Ends the routine but leaves the Lifetime usable, unlike destroying it. The count stays at 2
    // for two steps, and the new routine then brings it to 4.
    owner.Reset();
    t.Steps(2);
    EXPECT_EQ(ticks, 2);
    counter(ticks).Forget(owner);
    t.Steps(2);
    EXPECT_EQ(ticks, 4);
}

TEST(Awaiters, DelayUsesGameTimeAndStopsWhilePaused) {
    TestLoop t;
    Steps steps;
    [](Steps& s) -> Task<void> {
        co_await Delay(1.0);
        s.push_back("game");
    }(steps)
                        .Forget();
    [](Steps& s) -> Task<void> {
        co_await DelayRealtime(1.0);
        s.push_back("real");
    }(steps)
                        .Forget();
    // Five steps of 0.5 give 2.5 real seconds and no game time, so only the real-time delay ends.
    // At scale 1 the game delay still needs its full second, which is two more steps.
    t.loop.SetTimeScale(0);
    t.Steps(5, 0.5);
    EXPECT_EQ(steps, (Steps{"real"}));
    t.loop.SetTimeScale(1);
    t.Step(0.5);
    EXPECT_EQ(steps, (Steps{"real"}));
    t.Step(0.5);
    EXPECT_EQ(steps, (Steps{"real", "game"}));
}

TEST(Awaiters, DelaysResumeInOrderOfDueTime) {
    TestLoop t;
    Steps steps;
    // The name is passed by value because the routine uses it after the wait, when the caller's
    // temporary is gone.
    auto wait = [](Steps& s, double seconds, std::string name) -> Task<void> {
        co_await Delay(seconds);
        s.push_back(name);
    };
    // Started out of order on purpose, so neither the order of starting nor its reverse gives a,
    // b, c.
    wait(steps, 0.3, "c").Forget();
    wait(steps, 0.1, "a").Forget();
    wait(steps, 0.2, "b").Forget();
    t.Step(1.0);  // all due in one long frame
    EXPECT_EQ(steps, (Steps{"a", "b", "c"}));
}

TEST(Awaiters, WaitUntilChecksEachFrameAndPassesAtOnceWhenTrue) {
    TestLoop t;
    int value = 0;
    int frameSeen = -1;
    [](int& v, int& seen, FrameLoop& loop) -> Task<void> {
        co_await WaitUntil([&] { return v >= 3; });
        seen = static_cast<int>(loop.FrameCount());
    }(value, frameSeen, t.loop)
                                                  .Forget();
    // The value is raised before each step, so it reaches 3 ahead of the third step and the
    // predicate first holds in frame 3.
    for (int i = 0; i < 5; ++i) {
        ++value;
        t.Step();
    }
    EXPECT_EQ(frameSeen, 3);

    bool passed = false;
    [](bool& p) -> Task<void> {
        co_await WaitUntil([] { return true; });
        p = true;
    }(passed)
                       .Forget();
    EXPECT_TRUE(passed) << "a predicate that is already true must not wait a frame";
}

TEST(Awaiters, HopToAWorkerAndBack) {
    TestLoop t;
    // Asked of the loop, not compared inline: a compiler may merge thread-id reads across a hop.
    auto hop = [](FrameLoop& loop) -> Task<std::pair<bool, bool>> {
        co_await SwitchToThreadPool();
        bool onWorker = !loop.IsMainThread();
        co_await SwitchToMainThread();
        bool backOnMain = loop.IsMainThread();
        co_return std::pair{onWorker, backOnMain};
    };
    auto [onWorker, backOnMain] = t.Run(hop(t.loop), 100000, 0.0);
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(backOnMain);
}

TEST(Awaiters, OwnerEndedWhileAwayDestroysTheChainWhenItComesBack) {
    TestLoop t;
    std::atomic<bool> release{false};
    std::atomic<bool> workerDone{false};
    bool destroyed = false;
    bool reachedMain = false;
    auto owner = std::make_unique<Lifetime>();
    [](std::atomic<bool>& release, std::atomic<bool>& workerDone, bool& destroyed,
       bool& reachedMain) -> Task<void> {
        Flag flag{&destroyed};
        co_await SwitchToThreadPool();
        // Holds the worker here until the test has ended the owner and checked that the frame is
        // still alive.
        while (!release)
            std::this_thread::yield();
        // Set before the hop back, to show that the part on the worker runs to its end although
        // the owner is already gone.
        workerDone = true;
        co_await SwitchToMainThread();
        reachedMain = true;
    }(release, workerDone, destroyed, reachedMain)
                                 .Forget(*owner);
    // The release flag is still false, so the chain cannot have come back, whether or not a worker
    // has picked it up yet.
    owner.reset();
    EXPECT_FALSE(destroyed) << "a chain running on a worker must not be destroyed under it";
    release = true;
    // The chain is destroyed only on its return to the main thread, so the loop has to be stepped
    // until that happens. The code after the hop back must not run.
    ASSERT_TRUE(t.StepUntil([&] { return destroyed; }, 100000, 0.0));
    EXPECT_TRUE(workerDone);
    EXPECT_FALSE(reachedMain);
}

TEST(CompletionSource, WakesEveryWaiterInOrderAndOnlyOnce) {
    TestLoop t;
    CompletionSource<int> source;
    Steps steps;
    // The source is passed by value, and completing the original still wakes these waiters, so
    // copies share one state.
    auto waiter = [](CompletionSource<int> s, Steps& steps, std::string name) -> Task<void> {
        int v = co_await s;
        steps.push_back(name + "=" + std::to_string(v));
    };
    waiter(source, steps, "a").Forget();
    waiter(source, steps, "b").Forget();
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(source.TrySetResult(7));
    EXPECT_EQ(steps, (Steps{"a=7", "b=7"})) << "waiters resume synchronously";
    // A second result is refused and does not replace the first: the late waiter still reads 7.
    EXPECT_FALSE(source.TrySetResult(8));
    // The source is already complete, so the waiter gets through without a step of the loop.
    waiter(source, steps, "late").Forget();
    EXPECT_EQ(steps.back(), "late=7");
}

TEST(CompletionSource, ExceptionReachesWaitersAndDestroyedWaitersAreSkipped) {
    TestLoop t;
    CompletionSource<> source;
    std::string seen;
    auto owner = std::make_unique<Lifetime>();
    bool goneResumed = false;
    [](CompletionSource<> s, bool& resumed) -> Task<void> {
        co_await s;
        resumed = true;
    }(source, goneResumed)
                                                   .Forget(*owner);
    [](CompletionSource<> s, std::string& seen) -> Task<void> {
        try {
            co_await s;
        } catch (const std::exception& e) {
            seen = e.what();
        }
    }(source, seen)
                                                       .Forget();
    // Destroys the first waiter while it is still waiting on the source. Completing the source
    // must pass over it, since resuming a destroyed frame is undefined behaviour.
    owner.reset();
    source.TrySetException(std::make_exception_ptr(std::runtime_error("no file")));
    EXPECT_EQ(seen, "no file");
    EXPECT_FALSE(goneResumed);
}

TEST(Task, LiveRoutinesAreCountedUntilTheyEnd) {
    TestLoop t;
    auto owner = std::make_unique<Lifetime>();
    EXPECT_EQ(t.loop.LiveRoutineCount(), 0u);
    // This routine has no owner and ends by itself after one second. The next one is still waiting
    // by then and is removed from the count only when its owner ends.
    []() -> Task<void> { co_await Delay(1.0); }().Forget();
    []() -> Task<void> { co_await Delay(100.0); }().Forget(*owner);
    EXPECT_EQ(t.loop.LiveRoutineCount(), 2u);
    t.Step(1.0);
    EXPECT_EQ(t.loop.LiveRoutineCount(), 1u);
    owner.reset();
    EXPECT_EQ(t.loop.LiveRoutineCount(), 0u);
}

TEST(Task, RoutinesStillParkedWhenTheLoopEndsAreDestroyed) {
    // Declared outside the block because the frame's destructor writes to it while the loop is
    // being torn down.
    bool destroyed = false;
    Steps steps;
    {
        TestLoop t;
        // No owner is given, so only the end of the loop can destroy this routine.
        WaitForever(steps, destroyed).Forget();
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The flag is checked right after the block, so the loop's destructor may not return while the
// chain is still out on a worker.
TEST(Task, LoopDestroyedWhileAChainIsOnAWorkerEndsItCleanly) {
    // Outlives the loop, so it also collects lines logged during the loop's destruction.
    log::ScopedLogCapture capture;
    bool destroyed = false;
    bool reachedMain = false;
    std::atomic<bool> onWorker{false};
    {
        TestLoop t;
        [](bool& destroyed, bool& reachedMain, std::atomic<bool>& onWorker) -> Task<void> {
            Flag flag{&destroyed};
            co_await SwitchToThreadPool();
            onWorker = true;
            // Keeps the worker busy long enough for the main thread to make its step and begin
            // destroying the loop before the chain asks to come back.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            co_await SwitchToMainThread();
            reachedMain = true;
        }(destroyed, reachedMain, onWorker)
                                                                                   .Forget();
        // Without this wait the loop might end before the chain has reached a worker, which would
        // be a different case.
        while (!onWorker)
            std::this_thread::yield();
        t.Step();
    }
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(reachedMain);
    // The message after << is evaluated only when the check fails, and then there is at least one
    // line, so front() is valid.
    EXPECT_EQ(capture.Lines().size(), 0u) << capture.Lines().front().text;
}

}  // namespace
}  // namespace engine
