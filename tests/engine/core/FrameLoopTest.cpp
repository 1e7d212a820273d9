/*
 * Steps a frame loop by hand and checks what runs in each frame. Most tests register callbacks
 * under a Lifetime, call Step, and then compare what the callbacks recorded, so nothing depends on
 * the wall clock. They cover scaled against real time, the order and end of callbacks, jobs posted
 * from another thread, and which loop is current when loops nest. One parameterised test throws
 * from each kind of callback in turn and expects the rest of the frame to go on. Callbacks capture
 * locals by reference, so those locals must outlive the last Step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"

namespace engine {
namespace {

TEST(FrameLoopTime, DeltaAndTimeScale) {
    TestLoop t;
    t.Step(0.5);
    EXPECT_EQ(t.loop.FrameCount(), 1);
    EXPECT_DOUBLE_EQ(t.loop.DeltaTime(), 0.5);
    EXPECT_DOUBLE_EQ(t.loop.Time(), 0.5);

    t.loop.SetTimeScale(2);
    t.Step(0.25);
    // The scale applies to game time only: 0.25 real seconds at scale 2 add 0.5, taking Time from
    // 0.5 to 1.0.
    EXPECT_DOUBLE_EQ(t.loop.UnscaledDeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(t.loop.DeltaTime(), 0.5);
    EXPECT_DOUBLE_EQ(t.loop.Time(), 1.0);

    // Time scale 0 pauses game time; real time goes on.
    t.loop.SetTimeScale(0);
    t.Step(3);
    EXPECT_DOUBLE_EQ(t.loop.DeltaTime(), 0);
    EXPECT_DOUBLE_EQ(t.loop.Time(), 1.0);
    // Real time adds up the unscaled steps: 0.5 + 0.25 + 3.
    EXPECT_DOUBLE_EQ(t.loop.RealtimeSinceStartup(), 3.75);
    EXPECT_EQ(t.loop.FrameCount(), 3);

    t.loop.SetTimeScale(-1);  // refused: clamps to paused, never runs time backwards
    EXPECT_DOUBLE_EQ(t.loop.TimeScale(), 0);
}

TEST(FrameLoopUpdate, CallbacksRunInOrderUntilOwnerEnds) {
    TestLoop t;
    std::vector<std::string> calls;
    Lifetime first;
    // Held by pointer so that the test can end this owner between two frames.
    auto second = std::make_unique<Lifetime>();
    t.loop.OnUpdate(first, [&] { calls.push_back("a"); });
    t.loop.OnUpdate(*second, [&] { calls.push_back("b"); });
    t.Step();
    // Ending the Lifetime is all it takes to unregister "b"; the second frame then adds only "a".
    second.reset();
    t.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(FrameLoopUpdate, RegistrationDuringUpdateStartsNextFrame) {
    TestLoop t;
    Lifetime owner;
    int inner = 0;
    bool added = false;
    t.loop.OnUpdate(owner, [&] {
        if (!added) {
            added = true;
            // Adds many callbacks while the loop is going through its callbacks, so a list that
            // grows mid-walk gets tested. The flag limits this to the first frame, which keeps the
            // count at exactly 100 after the second.
            for (int i = 0; i < 100; ++i)
                t.loop.OnUpdate(owner, [&] { ++inner; });
        }
    });
    t.Step();
    EXPECT_EQ(inner, 0);
    t.Step();
    EXPECT_EQ(inner, 100);
}

TEST(FrameLoopPost, JobsFromOtherThreadsRunOnTheMainThreadInOrder) {
    TestLoop t;
    std::vector<int> order;
    std::thread producer([&] {
        for (int i = 0; i < 50; ++i) {
            // i is captured by value because the job runs long after the loop has moved on. order
            // needs no lock: only the jobs touch it, and they run on the main thread.
            t.loop.Post([&, i] {
                EXPECT_TRUE(t.loop.IsMainThread());
                order.push_back(i);
            });
        }
    });
    // Joining first means all 50 jobs are queued before the frame starts, so a single Step must
    // run them all.
    producer.join();
    EXPECT_TRUE(order.empty());
    t.Step();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(FrameLoopPost, AnOwnersJobIsDroppedOnceTheOwnerHasGone) {
    TestLoop t;
    std::vector<std::string> ran;
    auto kept = std::make_unique<Lifetime>();
    auto gone = std::make_unique<Lifetime>();
    // Tokens are taken on the main thread while both owners are alive; the producer holds only the
    // tokens and never touches the Lifetimes.
    std::thread producer([&, keptToken = kept->Token(), goneToken = gone->Token()] {
        t.loop.Post(keptToken, [&] { ran.push_back("kept"); });
        t.loop.Post(goneToken, [&] { ran.push_back("gone"); });
        t.loop.Post([&] { ran.push_back("unowned"); });
    });
    producer.join();
    gone.reset();  // after posting, before the frame runs the job
    t.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"kept", "unowned"}));
}

// Each site throws in frame 1; the callbacks of every other site must still run in that frame
// and the next, and the failure must be logged once.
struct ThrowingSite {
    // Must match a string given to maybeThrow below; it also names the test case.
    const char* name;
    // Text the loop's log entry must contain when that site throws.
    const char* logged;
};

class FrameLoopContainment : public ::testing::TestWithParam<ThrowingSite> {};

TEST_P(FrameLoopContainment, AThrowingCallbackLeavesTheRestOfTheFrameAndLaterFramesRunning) {
    const std::string site = GetParam().name;
    log::ScopedLogCapture capture;
    TestLoop t;
    Lifetime owner;
    std::vector<std::string> ran;
    // Records the call before it may throw, so even the failing site shows up in ran. It relies on
    // FrameCount already being 1 while the callbacks of the first Step run.
    auto maybeThrow = [&](const std::string& here) {
        ran.push_back(here);
        if (here == site && t.loop.FrameCount() == 1)
            throw std::runtime_error("boom in " + here);
    };
    t.loop.Post([&] { maybeThrow("post"); });
    t.loop.OnUpdate(owner, [&] { maybeThrow("update"); });
    t.loop.OnUpdate(owner, [&] { ran.push_back("update2"); });
    // The interval has to come due within one default Step, or the timer would not throw in frame
    // 1.
    t.loop.Every(owner, 1.0 / 120, [&] { maybeThrow("timer"); });
    t.loop.After(owner, 0, [&] { ran.push_back("timer2"); });
    TweenOptions once;
    once.onComplete = [&] { maybeThrow("complete"); };
    bool tweenStarted = false;
    t.loop.Tween(
        owner, 1.0 / 120,
        [&](float) {
            // exchange returns the old value, so the first call only sets the flag, and recording
            // or throwing starts with the second.
            if (std::exchange(tweenStarted, true))
                maybeThrow("tween");
        },
        once);
    // Long enough to be still running in the second frame, where it is checked again.
    t.loop.Tween(owner, 10, [&](float) { ran.push_back("tween2"); });
    bool resumed = false;
    [&]() -> Task<void> {
        co_await NextFrame();
        resumed = true;
    }()
                 .Forget(owner);

    ASSERT_NO_THROW(t.Step());
    for (const char* other : {"update2", "timer2", "tween2"})
        EXPECT_NE(std::find(ran.begin(), ran.end(), other), ran.end()) << other;
    EXPECT_TRUE(resumed);
    // Both counts must be one: the entry names the kind of callback that failed and carries the
    // exception's own text.
    EXPECT_EQ(capture.Count(GetParam().logged), 1u);
    EXPECT_EQ(capture.Count("boom in " + site), 1u);

    // Cleared so that the checks below see calls from the second frame only.
    ran.clear();
    ASSERT_NO_THROW(t.Step());
    // Holds for the "update" site as well: a per-frame callback that threw stays registered.
    EXPECT_NE(std::find(ran.begin(), ran.end(), "update"), ran.end());
    EXPECT_NE(std::find(ran.begin(), ran.end(), "update2"), ran.end());
    EXPECT_NE(std::find(ran.begin(), ran.end(), "tween2"), ran.end());
    if (site == "timer")
        EXPECT_NE(std::find(ran.begin(), ran.end(), "timer"), ran.end())
            << "an interval timer that threw fires again";
}

INSTANTIATE_TEST_SUITE_P(EverySite, FrameLoopContainment,
                         ::testing::Values(ThrowingSite{"post", "Posted job failed"},
                                           ThrowingSite{"update", "Per-frame callback failed"},
                                           ThrowingSite{"timer", "Timer failed"},
                                           ThrowingSite{"tween", "Tween failed"},
                                           ThrowingSite{"complete", "Tween completion failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameLoopCurrent, InnermostLoopIsCurrentUntilDestroyed) {
    TestLoop outer;
    EXPECT_EQ(FrameLoop::Current(), &outer.loop);
    {
        // The inner scope destroys this loop before the last check, which expects the outer one to
        // be current again.
        TestLoop inner;
        EXPECT_EQ(FrameLoop::Current(), &inner.loop);
    }
    EXPECT_EQ(FrameLoop::Current(), &outer.loop);
}

}  // namespace
}  // namespace engine
