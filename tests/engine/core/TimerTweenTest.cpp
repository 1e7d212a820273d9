/*
 * Checks timers, easing curves and tweens on a TestLoop whose steps set the elapsed time exactly.
 * Timers and tweens belong to a Lifetime and run on game time, which follows the time scale,
 * unless TimeKind::Real is chosen. Both stop when their owner ends or when they are cancelled by
 * id.
 */
#include <gtest/gtest.h>

#include "engine/core/TestLoop.h"

namespace engine {
namespace {

TEST(Timers, OneShotAndIntervalOnGameAndRealTime) {
    TestLoop t;
    Lifetime owner;
    std::vector<std::string> fired;
    t.loop.After(owner, 1.0, [&] { fired.push_back("once"); });
    t.loop.Every(owner, 0.5, [&] { fired.push_back("tick"); });
    // Real time reaches 1.0 in the second step, while game time stands still at 0.5.
    t.loop.After(
        owner, 1.0, [&] { fired.push_back("real"); }, TimeKind::Real);
    t.Step(0.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick"}));
    t.loop.SetTimeScale(0);
    t.Step(0.5);  // game time paused: only the real-time timer moves
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "real"}));
    t.loop.SetTimeScale(1);
    // Game time reaches 1.0, where the one-shot and the second tick are both due. The one-shot was
    // created first and fires first.
    t.Step(0.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "real", "once", "tick"}));
}

TEST(Timers, IntervalCatchesUpAfterALongFrameAndStopsWithOwnerOrCancel) {
    TestLoop t;
    auto owner = std::make_unique<Lifetime>();
    Lifetime other;
    int ticks = 0, cancelledTicks = 0;
    t.loop.Every(*owner, 0.1, [&] { ++ticks; });
    auto id = t.loop.Every(other, 0.1, [&] { ++cancelledTicks; });
    // One long step passes the due times 0.1 to 0.5, so the handler runs five times. Using 0.55
    // and not 0.5 keeps the fifth tick clear of rounding.
    t.Step(0.55);
    EXPECT_EQ(ticks, 5);
    t.loop.CancelTimer(id);
    owner.reset();
    // Would add ten ticks to each counter if either timer were still running.
    t.Step(1.0);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(cancelledTicks, 5);
}

TEST(Ease, CurvesHitTheirKnownPoints) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // InOutQuad joins two parabolas: at 0.25 it gives 2 * 0.25 * 0.25 = 0.125, and at 0.75 it
    // gives 1 - 2 * 0.25 * 0.25 = 0.875. The last case shows that an input past 1 is clamped to
    // the end value.
    for (auto c : {Case{Ease::Linear, 0.25f, 0.25f}, Case{Ease::InQuad, 0.5f, 0.25f},
                   Case{Ease::OutQuad, 0.5f, 0.75f}, Case{Ease::InOutQuad, 0.25f, 0.125f},
                   Case{Ease::InOutQuad, 0.5f, 0.5f}, Case{Ease::InOutQuad, 0.75f, 0.875f},
                   Case{Ease::InOutQuad, 1.0f, 1.0f}, Case{Ease::Linear, 2.0f, 1.0f}}) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-6) << static_cast<int>(c.ease);
    }
}

TEST(Tweens, LinearTweenReachesItsEndAndCompletesOnce) {
    TestLoop t;
    Lifetime owner;
    std::vector<float> values;
    int completed = 0;
    TweenOptions options;
    options.onComplete = [&] { ++completed; };
    t.loop.Tween(
        owner, 1.0, [&](float v) { values.push_back(v); }, options);
    // The start value 0 and four steps make up the five values. The fifth step finds the tween
    // finished and adds neither a value nor a second completion.
    t.Steps(5, 0.25);
    EXPECT_EQ(values, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(completed, 1);
}

TEST(Tweens, YoyoLoopsGoBackAndForth) {
    TestLoop t;
    Lifetime owner;
    float value = -1;
    TweenOptions options;
    // A count of -1 repeats without end: the tween is still active after 2 seconds, which is four
    // passes of 0.5.
    options.loops = -1;
    options.yoyo = true;
    auto id = t.loop.Tween(
        owner, 0.5, [&](float v) { value = v; }, options);
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
        t.Step(0.25);
        seen.push_back(value);
    }
    // A step that lands exactly on the end of a pass gives that pass's end value, 1 on the way up
    // and 0 on the way back.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0}));
    EXPECT_TRUE(t.loop.TweenActive(id));
}

TEST(Tweens, PausedByTimeScaleUnlessUnscaled) {
    TestLoop t;
    Lifetime owner;
    float game = 0, real = 0;
    t.loop.Tween(owner, 1.0, [&](float v) { game = v; });
    TweenOptions unscaled;
    unscaled.time = TimeKind::Real;
    t.loop.Tween(
        owner, 1.0, [&](float v) { real = v; }, unscaled);
    t.loop.SetTimeScale(0);
    t.Step(0.5);
    EXPECT_FLOAT_EQ(game, 0);
    EXPECT_FLOAT_EQ(real, 0.5f);
}

TEST(Tweens, KilledWithOwnerOrByIdWithoutCompleting) {
    TestLoop t;
    auto owner = std::make_unique<Lifetime>();
    Lifetime other;
    int applied = 0, completed = 0;
    TweenOptions options;
    options.onComplete = [&] { ++completed; };
    t.loop.Tween(
        *owner, 1.0, [&](float) { ++applied; }, options);
    auto id = t.loop.Tween(
        other, 1.0, [&](float) { ++applied; }, options);
    t.Step(0.1);
    EXPECT_EQ(applied, 4);  // start values, then one step each
    owner.reset();
    t.loop.KillTween(id);
    // Two more seconds would have finished both tweens, so the unchanged counts show that neither
    // ran on or completed.
    t.Steps(20, 0.1);
    EXPECT_EQ(applied, 4);
    EXPECT_EQ(completed, 0);
}

TEST(Tweens, KillWithCompleteJumpsToTheEnd) {
    TestLoop t;
    Lifetime owner;
    float value = 0;
    int completed = 0;
    TweenOptions options;
    options.ease = Ease::InOutQuad;
    options.onComplete = [&] { ++completed; };
    auto id = t.loop.Tween(
        owner, 1.0, [&](float v) { value = v; }, options);
    t.Step(0.25);
    EXPECT_NEAR(value, 0.125f, 1e-6);
    // Passing true applies the end value and calls onComplete inside this call. The step that
    // follows must not complete the tween again.
    t.loop.KillTween(id, true);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(completed, 1);
    t.Step(0.25);
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace engine
