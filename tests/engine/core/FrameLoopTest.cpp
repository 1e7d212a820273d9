#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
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
    EXPECT_DOUBLE_EQ(t.loop.UnscaledDeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(t.loop.DeltaTime(), 0.5);
    EXPECT_DOUBLE_EQ(t.loop.Time(), 1.0);

    // Time scale 0 pauses game time; real time goes on.
    t.loop.SetTimeScale(0);
    t.Step(3);
    EXPECT_DOUBLE_EQ(t.loop.DeltaTime(), 0);
    EXPECT_DOUBLE_EQ(t.loop.Time(), 1.0);
    EXPECT_DOUBLE_EQ(t.loop.RealtimeSinceStartup(), 3.75);
    EXPECT_EQ(t.loop.FrameCount(), 3);

    t.loop.SetTimeScale(-1);  // refused: clamps to paused, never runs time backwards
    EXPECT_DOUBLE_EQ(t.loop.TimeScale(), 0);
}

TEST(FrameLoopUpdate, CallbacksRunInOrderUntilOwnerEnds) {
    TestLoop t;
    std::vector<std::string> calls;
    Lifetime first;
    auto second = std::make_unique<Lifetime>();
    t.loop.OnUpdate(first, [&] { calls.push_back("a"); });
    t.loop.OnUpdate(*second, [&] { calls.push_back("b"); });
    t.Step();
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
            t.loop.Post([&, i] {
                EXPECT_TRUE(t.loop.IsMainThread());
                order.push_back(i);
            });
        }
    });
    producer.join();
    EXPECT_TRUE(order.empty());
    t.Step();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(FrameLoopCurrent, InnermostLoopIsCurrentUntilDestroyed) {
    TestLoop outer;
    EXPECT_EQ(FrameLoop::Current(), &outer.loop);
    {
        TestLoop inner;
        EXPECT_EQ(FrameLoop::Current(), &inner.loop);
    }
    EXPECT_EQ(FrameLoop::Current(), &outer.loop);
}

}  // namespace
}  // namespace engine
