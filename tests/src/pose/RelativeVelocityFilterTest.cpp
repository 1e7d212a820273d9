/*
 * Checks a smoothing filter whose strength depends on how fast the value moves: a quick change
 * lets the new value through, a slow one keeps more of the old output. Each accepted sample
 * updates the last value, scale and timestamp, a window of recent distances and durations, and the
 * low-pass output, so results depend on the order of calls and on rising timestamps. Hand-computed
 * sequences cover the rules one at a time, and a plain implementation in doubles covers long
 * random runs. The two- and three-axis bundles are compared with separate filters fed the same
 * samples.
 */
#include "src/pose/RelativeVelocityFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "src/pose/RelativeVelocityFilter2D.h"
#include "src/pose/RelativeVelocityFilter3D.h"

namespace sprout {
namespace {

using Mode = RelativeVelocityFilter::DistanceEstimationMode;

// The message expected once for each sample that a single filter rejects; the tests count it.
constexpr const char* kWarning = "New timestamp is equal or less than the last one.";

// One call and its expected output. The expectation depends on the samples before it, so rows in a
// sequence cannot be reordered or removed alone.
struct Sample {
    double timestamp;
    float valueScale;
    float value;
    float expected;
};

// A second, plain implementation of the same rule, in doubles, for long sequences.
class ReferenceFilter {
  public:
    ReferenceFilter(size_t window, double velocityScale, Mode mode)
        : window_(window), velocityScale_(velocityScale), mode_(mode) {}

    // Turns the recent speed into a blend factor: alpha near 1 follows the new value, alpha 0
    // holds the old output. A timestamp that does not rise returns the raw value before any state
    // is touched.
    double Apply(double timestamp, double scale, double value) {
        if (timestamp <= lastTimestamp_)
            return value;
        double alpha = 1;
        if (seen_) {
            // The legacy mode compares scaled values, so a change of scale alone counts as
            // movement; the other mode applies the current scale to the change in value. A steady
            // value of 1 whose scale goes from 1 to 2 has distance 1 in the first and 0 in the
            // second.
            const double distance = mode_ == Mode::LegacyTransition
                                        ? scale * value - lastValue_ * lastScale_
                                        : (value - lastValue_) * scale;
            // Above zero because of the check at the top, so the division by the summed duration
            // is defined.
            const double duration = timestamp - lastTimestamp_;
            double sumDistance = distance;
            double sumDuration = duration;
            // The time allowed is 1/30 s for each stored element plus the current one, counted
            // before the current one is stored. Two stored elements give 3/30 = 0.1 s.
            const double limit = (elements_.size() + 1) / 30.0;
            // Walks from the oldest element to the newest, and one that is too long ends the walk
            // even if newer ones would fit.
            for (const auto& [d, t] : elements_) {
                if (sumDuration + t > limit)
                    break;
                sumDistance += d;
                sumDuration += t;
            }
            // Opposite distances cancel in the sum before the absolute value is taken, so jitter
            // back and forth counts as slow. A speed of 10 with velocity scale 1 gives 1 - 1/11 =
            // 10/11.
            alpha = 1 - 1 / (1 + velocityScale_ * std::abs(sumDistance / sumDuration));
            // Stored after the sum is taken, so the current distance is not counted twice.
            // Trimming follows the push, so a window of 0 ends up empty.
            elements_.push_back({distance, duration});
            while (elements_.size() > window_)
                elements_.pop_front();
        }
        // These must follow the distance and duration calculations, which need the previous
        // sample's values.
        lastValue_ = value;
        lastScale_ = scale;
        lastTimestamp_ = timestamp;
        // The first sample has no earlier output to blend with and passes unchanged, so the flag
        // is set after this line.
        output_ = seen_ ? alpha * value + (1 - alpha) * output_ : value;
        seen_ = true;
        return output_;
    }

  private:
    size_t window_;
    double velocityScale_;
    Mode mode_;
    // Pairs of distance and duration, oldest at the front. The first sample adds none, having
    // nothing to be measured from.
    std::deque<std::pair<double, double>> elements_;
    bool seen_ = false;
    double lastValue_ = 0;
    double lastScale_ = 1;
    // Starts below zero so that a first sample at time 0 is accepted.
    double lastTimestamp_ = -1;
    double output_ = 0;
};

// Feeds one filter in order, carrying its state from row to row. A mismatch is reported with its
// index and the run goes on.
void RunSamples(RelativeVelocityFilter& filter, const std::vector<Sample>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        EXPECT_NEAR(filter.Apply(s.timestamp, s.valueScale, s.value), s.expected, 1e-6f)
            << "sample " << i;
    }
}

// The starting values matter: a last timestamp of -1 lets time 0 through, and the low-pass part
// stays uninitialized until a sample arrives.
TEST(RelativeVelocityFilterTest, StartsEmptyAndPassesTheFirstSample) {
    RelativeVelocityFilter filter(5, 10, Mode::LegacyTransition);
    EXPECT_EQ(filter.MaxWindowSize(), 5u);
    EXPECT_FLOAT_EQ(filter.VelocitySacle(), 10);
    EXPECT_EQ(filter.DistanceMode(), Mode::LegacyTransition);
    EXPECT_EQ(filter.LastTimestamp(), -1);
    EXPECT_FLOAT_EQ(filter.LastValueScale(), 1);
    EXPECT_FALSE(filter.LowPass().IsInitialized());

    // The scale of 3 is remembered for the next distance but does not alter the first output.
    EXPECT_FLOAT_EQ(filter.Apply(0, 3, 0.42f), 0.42f);
    EXPECT_EQ(filter.WindowCount(), 0u);
    EXPECT_EQ(filter.LastTimestamp(), 0);
    EXPECT_FLOAT_EQ(filter.LastValue(), 0.42f);
    EXPECT_FLOAT_EQ(filter.LastValueScale(), 3);
    EXPECT_FLOAT_EQ(filter.LowPass().Alpha(), 1);
}

TEST(RelativeVelocityFilterTest, HandComputedSequences) {
    struct Case {
        std::string name;
        size_t window;
        float velocityScale;
        Mode mode;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases = {
        // Velocities 10, then (0 + 0.1) / 0.02 = 5 with the window, then 0.1 / 0.1 = 1 alone
        // (the oldest element would push the sum past 3/30 s): alphas 10/11, 5/6, 1/2.
        {"legacy, steady scale",
         5,
         1,
         Mode::LegacyTransition,
         {{0, 1, 0, 0},
          {0.01, 1, 0.1f, 0.0909091f},
          {0.02, 1, 0.1f, 0.0984848f},
          {0.12, 1, 0.2f, 0.1492424f}}},
        {"force current, steady scale: the same",
         5,
         1,
         Mode::ForceCurrentScale,
         {{0, 1, 0, 0},
          {0.01, 1, 0.1f, 0.0909091f},
          {0.02, 1, 0.1f, 0.0984848f},
          {0.12, 1, 0.2f, 0.1492424f}}},
        // Distance 2 * 2 - 1 * 1 = 3: velocity 300, alpha 0.75.
        {"legacy, scale changes",
         5,
         0.01f,
         Mode::LegacyTransition,
         {{0, 1, 1, 1}, {0.01, 2, 2, 1.75f}}},
        // Distance (2 - 1) * 2 = 2: velocity 200, alpha 2/3.
        {"force current, scale changes",
         5,
         0.01f,
         Mode::ForceCurrentScale,
         {{0, 1, 1, 1}, {0.01, 2, 2, 5.0f / 3}}},
        // The walk stops at the first element that does not fit, even if a later one would:
        // at 0.115 the limit is 3/30 s and the oldest element alone lasts 0.095 s.
        {"stops at the first element past the limit",
         5,
         1,
         Mode::LegacyTransition,
         {{0, 1, 0, 0},
          {0.095, 1, 0.095f, 0.0475f},
          {0.105, 1, 0.095f, 0.0475f},
          {0.115, 1, 0.105f, 0.07625f}}},
        // Alpha 0 after the first sample: the output holds.
        {"velocity scale 0 holds the first value",
         5,
         0,
         Mode::LegacyTransition,
         {{0, 1, 0.3f, 0.3f}, {0.01, 1, 0.9f, 0.3f}, {0.02, 1, -5, 0.3f}, {1.0, 2, 7, 0.3f}}},
    };
    // A new filter for each case, so no history leaks from one sequence to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RelativeVelocityFilter filter(c.window, c.velocityScale, c.mode);
        RunSamples(filter, c.samples);
    }
}

TEST(RelativeVelocityFilterTest, WindowKeepsTheNewestElements) {
    struct Case {
        size_t window;
        std::vector<float> expectedDistances;
    };
    // Values 0, 1, 3, 6, 10 every 10 ms: distances 1, 2, 3, 4.
    for (const auto& c : {Case{0, {}}, Case{1, {4}}, Case{2, {3, 4}}, Case{5, {1, 2, 3, 4}}}) {
        // Five values leave four distances, and the window drops the oldest ones first.
        RelativeVelocityFilter filter(c.window, 1, Mode::LegacyTransition);
        const float values[] = {0, 1, 3, 6, 10};
        for (int i = 0; i < 5; ++i)
            filter.Apply(i * 0.01, 1, values[i]);
        ASSERT_EQ(filter.WindowCount(), c.expectedDistances.size()) << c.window;
        for (size_t i = 0; i < c.expectedDistances.size(); ++i) {
            // Index 0 is the oldest element kept: a window of 2 holds 3, then 4.
            EXPECT_FLOAT_EQ(filter.Window(i).distance, c.expectedDistances[i]);
            EXPECT_NEAR(filter.Window(i).duration, 0.01, 1e-12);
        }
    }

    // With room for one element, the fourth sample sees only the third's distance:
    // velocity (3 + 2) / 0.02 = 250.
    RelativeVelocityFilter one(1, 1, Mode::LegacyTransition);
    // Runs beside the filter on the same input, so the output is checked at each step and not just
    // the final alpha.
    ReferenceFilter reference(1, 1, Mode::LegacyTransition);
    const float values[] = {0, 1, 3, 6};
    for (int i = 0; i < 4; ++i) {
        const double expected = reference.Apply(i * 0.01, 1, values[i]);
        EXPECT_NEAR(one.Apply(i * 0.01, 1, values[i]), expected, 1e-6);
    }
    EXPECT_NEAR(one.LowPass().Alpha(), 1 - 1.0 / 251, 1e-6);
}

TEST(RelativeVelocityFilterTest, NonIncreasingTimestampWarnsAndChangesNothing) {
    // An equal timestamp and an earlier one must be treated alike.
    for (const double repeated : {0.02, 0.015}) {
        SCOPED_TRACE(repeated);
        RelativeVelocityFilter filter(5, 1, Mode::LegacyTransition);
        // A twin with the same history that never sees the rejected sample, so its state shows
        // what the other filter's should still be.
        RelativeVelocityFilter untouched(5, 1, Mode::LegacyTransition);
        for (auto* f : {&filter, &untouched}) {
            f->Apply(0, 1, 0);
            f->Apply(0.02, 1, 0.1f);
        }

        // Begins after the setup samples, leaving the rejected call as the one expected to log.
        engine::log::ScopedLogCapture capture;
        EXPECT_FLOAT_EQ(filter.Apply(repeated, 2, 42), 42);
        ASSERT_EQ(capture.Count(kWarning), 1u);
        EXPECT_EQ(capture.Lines().front().level, engine::log::Level::Warning);
        EXPECT_NE(capture.Lines().front().text.find(kWarning), std::string::npos);

        // The rejected call carried value 42 and scale 2; neither may show up in the stored state.
        EXPECT_EQ(filter.LastTimestamp(), 0.02);
        EXPECT_FLOAT_EQ(filter.LastValue(), 0.1f);
        EXPECT_FLOAT_EQ(filter.LastValueScale(), 1);
        EXPECT_EQ(filter.WindowCount(), 1u);
        EXPECT_FLOAT_EQ(filter.LowPass().StoredValue(), untouched.LowPass().StoredValue());
        EXPECT_FLOAT_EQ(filter.LowPass().RawValue(), 0.1f);
        EXPECT_FLOAT_EQ(filter.LowPass().Alpha(), untouched.LowPass().Alpha());

        // The rejected sample leaves no trace in later outputs.
        EXPECT_FLOAT_EQ(filter.Apply(0.03, 1, 0.2f), untouched.Apply(0.03, 1, 0.2f));
        // The count stays at one: an accepted sample after a rejected one does not warn.
        EXPECT_EQ(capture.Count(kWarning), 1u);
    }
}

TEST(RelativeVelocityFilterTest, VelocityScaleCanBeChanged) {
    RelativeVelocityFilter filter(5, 10, Mode::LegacyTransition);
    // Scale 0 makes alpha 1 - 1/1 = 0, so the second sample below still returns 1. Its distance is
    // stored all the same and counts once the scale is raised.
    filter.SetVelocitySacle(0);
    EXPECT_FLOAT_EQ(filter.VelocitySacle(), 0);
    EXPECT_FLOAT_EQ(filter.Apply(0, 1, 1), 1);
    EXPECT_FLOAT_EQ(filter.Apply(0.01, 1, 2), 1);
    filter.SetVelocitySacle(0.01f);
    // Distance 1 over 0.01 s, plus the stored element (1, 0.01 s): velocity 2 / 0.02 = 100,
    // alpha 1 - 1 / (1 + 0.01 * 100) = 0.5.
    EXPECT_FLOAT_EQ(filter.Apply(0.02, 1, 3), 2);
    EXPECT_FLOAT_EQ(filter.LowPass().Alpha(), 0.5f);
}

struct RandomCase {
    size_t window;
    Mode mode;
};

TEST(RelativeVelocityFilterTest, LongSequencesMatchThePlainReference) {
    // A fixed seed repeats the same sequence on a given standard library, so a failing sample can
    // be found again.
    std::mt19937 random(20240611);
    // The steps lie on both sides of 1/30 s, so the walk over the window sometimes takes every
    // element and sometimes stops early.
    std::uniform_real_distribution<double> step(0.004, 0.07);
    std::uniform_real_distribution<float> value(-1, 1);
    std::uniform_real_distribution<float> scale(0.5f, 4);
    std::bernoulli_distribution repeat(0.05);

    // Window 0 makes the speed depend on the current sample alone; the larger windows exercise
    // summing and trimming in both distance modes.
    for (const RandomCase c :
         {RandomCase{0, Mode::LegacyTransition}, RandomCase{1, Mode::ForceCurrentScale},
          RandomCase{3, Mode::LegacyTransition}, RandomCase{5, Mode::ForceCurrentScale},
          RandomCase{5, Mode::LegacyTransition}}) {
        SCOPED_TRACE(c.window);
        RelativeVelocityFilter filter(c.window, 2, c.mode);
        ReferenceFilter reference(c.window, 2, c.mode);
        engine::log::ScopedLogCapture capture;  // repeated timestamps warn
        double t = 0;
        for (int i = 0; i < 400; ++i) {
            // Keeping the time unchanged, in about one sample of twenty, drives both
            // implementations down the rejection path.
            if (!repeat(random))
                t += step(random);
            const float v = value(random);
            const float s = scale(random);
            // Stops at the first difference, because later outputs build on it. The tolerance
            // leaves room for rounding carried along between float and double.
            ASSERT_NEAR(filter.Apply(t, s, v), reference.Apply(t, s, v), 1e-4) << "sample " << i;
            ASSERT_LE(filter.WindowCount(), c.window);
        }
    }
}

TEST(RelativeVelocityFilterBundlesTest, TwoDAppliesPerAxis) {
    RelativeVelocityFilter2D bundle(5, 10, Mode::LegacyTransition);
    EXPECT_EQ(bundle.VelocityScale(), (Vector2{10, 10}));
    // Unequal scales would expose swapped axes or one filter shared by both, and the getter on y
    // shows that the setting reaches the axis filter.
    bundle.SetVelocityScale({10, 2});
    EXPECT_EQ(bundle.VelocityScale(), (Vector2{10, 2}));
    EXPECT_FLOAT_EQ(bundle.Y().VelocitySacle(), 2);

    RelativeVelocityFilter x(5, 10, Mode::LegacyTransition);
    RelativeVelocityFilter y(5, 2, Mode::LegacyTransition);
    const std::vector<Vector2> values = {{0.1f, 0.9f}, {0.2f, 0.8f}, {0.25f, 0.6f}, {0.2f, 0.65f}};
    for (size_t i = 0; i < values.size(); ++i) {
        const double t = 0.02 * static_cast<double>(i);
        // One scale and one timestamp serve both axes, while the histories stay separate.
        const Vector2 out = bundle.Apply(t, 1.5f, values[i]);
        EXPECT_FLOAT_EQ(out.x, x.Apply(t, 1.5f, values[i].x));
        EXPECT_FLOAT_EQ(out.y, y.Apply(t, 1.5f, values[i].y));
    }
}

TEST(RelativeVelocityFilterBundlesTest, ThreeDAppliesPerAxis) {
    // Both modes are run to show that the bundle hands the mode on to its axis filters.
    for (const Mode mode : {Mode::LegacyTransition, Mode::ForceCurrentScale}) {
        RelativeVelocityFilter3D bundle(5, 10, mode);
        EXPECT_EQ(bundle.VelocityScale(), (Vector3{10, 10, 10}));
        EXPECT_EQ(bundle.Z().DistanceMode(), mode);
        EXPECT_EQ(bundle.Z().MaxWindowSize(), 5u);
        bundle.SetVelocityScale({10, 10, 2});
        EXPECT_EQ(bundle.VelocityScale(), (Vector3{10, 10, 2}));

        RelativeVelocityFilter x(5, 10, mode);
        RelativeVelocityFilter y(5, 10, mode);
        RelativeVelocityFilter z(5, 2, mode);
        const std::vector<Vector3> values = {
            {0.1f, 0.9f, -0.2f}, {0.2f, 0.8f, -0.1f}, {0.25f, 0.6f, 0.3f}, {0.2f, 0.65f, 0.2f}};
        // The scale changes between samples so that the modes differ: for the second x, legacy
        // gives 2.5 * 0.2 - 2 * 0.1 = 0.3 and the other gives 0.1 * 2.5 = 0.25.
        const float scales[] = {2, 2.5f, 1.5f, 2};
        for (size_t i = 0; i < values.size(); ++i) {
            const double t = 0.03 * static_cast<double>(i + 1);
            const Vector3 out = bundle.Apply(t, scales[i], values[i]);
            EXPECT_FLOAT_EQ(out.x, x.Apply(t, scales[i], values[i].x));
            EXPECT_FLOAT_EQ(out.y, y.Apply(t, scales[i], values[i].y));
            EXPECT_FLOAT_EQ(out.z, z.Apply(t, scales[i], values[i].z));
        }

        // A repeated timestamp passes the whole vector through.
        engine::log::ScopedLogCapture capture;
        // The product is the same as the one for the loop's last timestamp, so the two doubles are
        // exactly equal.
        EXPECT_EQ(bundle.Apply(0.03 * 4.0, 1, {5, 6, 7}), (Vector3{5, 6, 7}));
        // One warning from each axis, since the three filters reject the sample separately.
        EXPECT_EQ(capture.Count(kWarning), 3u);
    }
}

}  // namespace
}  // namespace sprout
