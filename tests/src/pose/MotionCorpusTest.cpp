// The synthetic motion corpus: its streams, the figure's anatomy and timing, and the posture rules
// judging fixed-seed streams of every action through the real PostureManager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "src/pose/PossJson.h"
#include "tests/support/motion/CorpusPlayer.h"
#include "tests/support/motion/MotionStream.h"

namespace sprout::motion {
namespace {

using Verdict = PlayRecord::Verdict;

const ActionSpec& ActionOf(std::string_view name) {
    const ActionSpec* a = FindAction(name);
    if (a == nullptr)
        throw std::logic_error("no action " + std::string(name));
    return *a;
}

const VariantSpec& VariantOf(std::string_view action, std::string_view variant) {
    const VariantSpec* v = ActionOf(action).Variant(variant);
    if (v == nullptr)
        throw std::logic_error("no variant " + std::string(variant));
    return *v;
}

MotionStream Stream(std::string_view action, std::string_view variant, std::uint64_t seed,
                    double jitter) {
    return Generate(VariantOf(action, variant), {seed, jitter, 30});
}

const Keypoints& Point(const PossFrame& frame, int landmark) {
    return frame.poss.at(0).keypoints.at(landmark);
}

const char* Name(Verdict v) {
    return v == Verdict::Success ? "success" : v == Verdict::Fail ? "fail" : "none";
}

class Camera final : public PostureCameraFeed {
  public:
    explicit Camera(bool back) : back_(back) {}
    bool IsBackCamera() const override { return back_; }

  private:
    bool back_;
};

// The recogniser logs every ready, success and fail; keep the test output readable.
class MotionCorpus : public ::testing::Test {
  protected:
    engine::log::ScopedLogCapture quiet_;
};

// --- Streams -------------------------------------------------------------------------------------

TEST_F(MotionCorpus, StreamsRoundTripThroughJsonLines) {
    // The walk-in starts outside the picture: its first frames carry no pose.
    const MotionStream stream = Stream("calibration-stand", "walk-in", 3, 0.01);
    ASSERT_TRUE(stream.frames.front().poss.empty());
    std::stringstream text;
    WritePossStream(text, stream.frames);
    const std::vector<PossFrame> back = ReadPossStream(text);
    ASSERT_EQ(back.size(), stream.frames.size());
    for (size_t i = 0; i < back.size(); ++i) {
        ASSERT_EQ(back[i].t, stream.frames[i].t);
        ASSERT_EQ(back[i].poss.size(), stream.frames[i].poss.size());
        for (size_t p = 0; p < back[i].poss.size(); ++p) {
            const Poss& a = stream.frames[i].poss[p];
            const Poss& b = back[i].poss[p];
            ASSERT_EQ(b.keypoints.size(), kLandmarkCount);
            ASSERT_EQ(b.keypoints3D.size(), kLandmarkCount);
            for (int k = 0; k < kLandmarkCount; ++k) {
                EXPECT_EQ(b.keypoints[k].x, a.keypoints[k].x);
                EXPECT_EQ(b.keypoints[k].y, a.keypoints[k].y);
                EXPECT_EQ(b.keypoints[k].z, a.keypoints[k].z);
                EXPECT_EQ(b.keypoints[k].score, a.keypoints[k].score);
                EXPECT_EQ(b.keypoints[k].name, kLandmarkNames[k]);
                EXPECT_EQ(b.keypoints3D[k].z, a.keypoints3D[k].z);
            }
        }
    }
}

TEST_F(MotionCorpus, ASeedIsOneChildAndTheJitterOnlyNoise) {
    const MotionStream a = Stream("one-leg-stand", "steady", 11, 0.01);
    const MotionStream again = Stream("one-leg-stand", "steady", 11, 0.01);
    const MotionStream clean = Stream("one-leg-stand", "steady", 11, 0);
    const MotionStream other = Stream("one-leg-stand", "steady", 12, 0.01);
    EXPECT_NE(a.take.body.height, other.take.body.height);
    ASSERT_EQ(a.frames.size(), again.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i)
        ASSERT_EQ(WritePossFrameLine(a.frames[i]), WritePossFrameLine(again.frames[i])) << i;

    // Noise per axis: sigma = 1 % of the height in metres, in each axis' picture units.
    const SceneCamera& camera = a.take.camera;
    const double sigma = 0.01 * a.take.body.height;
    double sumX = 0, sumY = 0, maxY = 0;
    int n = 0;
    for (size_t i = 0; i < a.frames.size(); ++i) {
        for (int k = 0; k < kLandmarkCount; ++k) {
            const double dx = Point(a.frames[i], k).x - Point(clean.frames[i], k).x;
            const double dy = Point(a.frames[i], k).y - Point(clean.frames[i], k).y;
            sumX += dx * dx;
            sumY += dy * dy;
            maxY = std::max(maxY, std::abs(dy));
            ++n;
        }
    }
    const double expectedY = sigma / camera.ViewHeight();
    EXPECT_NEAR(std::sqrt(sumY / n), expectedY, 0.1 * expectedY);
    EXPECT_NEAR(std::sqrt(sumX / n), sigma / camera.ViewWidth(), 0.1 * sigma / camera.ViewWidth());
    EXPECT_LT(maxY, 6 * expectedY);
}

// --- The figure ----------------------------------------------------------------------------------

TEST_F(MotionCorpus, EveryVariantKeepsTheLimbLengths) {
    const std::pair<int, int> segments[] = {
        {kLeftHip, kLeftKnee},           {kLeftKnee, kLeftAnkle},     {kRightHip, kRightKnee},
        {kRightKnee, kRightAnkle},       {kLeftShoulder, kLeftElbow}, {kLeftElbow, kLeftWrist},
        {kRightShoulder, kRightElbow},   {kRightElbow, kRightWrist},  {kLeftHip, kRightHip},
        {kLeftShoulder, kRightShoulder}, {kLeftEar, kRightEar},       {kLeftAnkle, kLeftHeel},
        {kRightAnkle, kRightFootIndex},  {kNose, kLeftEye},
    };
    for (const ActionSpec& action : Catalogue()) {
        for (const VariantSpec& variant : action.variants) {
            const MotionTake take = Perform(variant, 5, 10);
            ASSERT_FALSE(take.skeletons.empty());
            EXPECT_GE(take.body.height, 1.1);
            EXPECT_LE(take.body.height, 1.3);
            const Skeleton& first = take.skeletons.front();
            for (const Skeleton& s : take.skeletons) {
                for (auto [a, b] : segments) {
                    ASSERT_NEAR(Length(s[a] - s[b]), Length(first[a] - first[b]), 1e-9)
                        << action.name << " " << variant.name << ": " << kLandmarkNames[a] << "-"
                        << kLandmarkNames[b];
                }
            }
        }
    }
}

TEST_F(MotionCorpus, AStandingChildIsOrderedTopToBottomWithAChildsHead) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const MotionStream s = Stream("calibration-stand", "fidgety", seed, 0);
        const Proportions& body = s.take.body;
        // A child's head is about a fifth of its height (an adult's an eighth); legs under half.
        EXPECT_GT(body.headHeight / body.height, 0.17);
        EXPECT_LT((body.ankleHeight + body.shin + body.thigh) / body.height, 0.5);
        for (const PossFrame& f : s.frames) {
            const auto y = [&](int a, int b) { return std::min(Point(f, a).y, Point(f, b).y); };
            const auto top = [&](int a, int b) { return std::max(Point(f, a).y, Point(f, b).y); };
            ASSERT_GT(Point(f, kNose).y, top(kLeftShoulder, kRightShoulder));
            ASSERT_GT(y(kLeftShoulder, kRightShoulder), top(kLeftHip, kRightHip));
            ASSERT_GT(y(kLeftHip, kRightHip), top(kLeftKnee, kRightKnee));
            ASSERT_GT(y(kLeftKnee, kRightKnee), top(kLeftAnkle, kRightAnkle));
            // Facing the back camera: the ears at one depth, and the pose stage's "left" ear (the
            // child's right) on the picture's left.
            ASSERT_LT(std::abs(Point(f, kLeftEar).z - Point(f, kRightEar).z), 0.01);
            ASSERT_LT(Point(f, kLeftEar).x, Point(f, kRightEar).x);
            ASSERT_LT(Point(f, kNose).z, Point(f, kLeftEar).z);  // the nose is nearer
        }
        // The child stands in the silhouette: about 0.7 of the picture's height.
        const PossFrame& f = s.frames.front();
        EXPECT_NEAR(Point(f, kNose).y - Point(f, kLeftAnkle).y, 0.86 * 0.7, 0.06);
    }
}

const Keypoints3D& World(const PossFrame& frame, int landmark) {
    return frame.poss.at(0).keypoints3D.at(landmark);
}

TEST_F(MotionCorpus, SidesAreLabelledAsThePoseStageLabelsThem) {
    // From facing the camera to the child's own right: its left ear comes nearer.
    const MotionStream back = Stream("turn-reverse-left", "turn", 2, 0);
    const MotionStream front = Stream("turn-reverse-left", "turn-front-camera", 2, 0);
    for (const MotionStream* s : {&back, &front}) {
        // Facing the camera reads as "front" on both cameras: "left" ear on the picture's left.
        const PossFrame& start = s->frames.front();
        EXPECT_LT(std::abs(Point(start, kLeftEar).z - Point(start, kRightEar).z), 0.005);
        EXPECT_LT(Point(start, kLeftEar).x, Point(start, kRightEar).x);
    }
    // The back camera: the nose points to the picture's left, and "left" is the child's right
    // side, so its right ear looks farther.
    const PossFrame& end = back.frames.back();
    EXPECT_LT(Point(end, kNose).x, std::min(Point(end, kLeftEar).x, Point(end, kRightEar).x));
    EXPECT_GT(Point(end, kLeftEar).z - Point(end, kRightEar).z, 0.04);
    // The front camera: x flipped and the names the child's own, in the picture and the 3D points.
    const PossFrame& mirrored = front.frames.back();
    EXPECT_NEAR(Point(mirrored, kNose).x, 1 - Point(end, kNose).x, 1e-6);
    EXPECT_NEAR(Point(mirrored, kLeftEar).z, Point(end, kRightEar).z, 1e-6);
    EXPECT_NEAR(Point(mirrored, kRightAnkle).x, 1 - Point(end, kLeftAnkle).x, 1e-6);
    const Skeleton& body = back.take.skeletons.back();
    const Vec3 hips = (body[kLeftHip] + body[kRightHip]) * 0.5;
    EXPECT_NEAR(World(end, kLeftAnkle).x, body[kRightAnkle].x - hips.x, 1e-6);
    EXPECT_NEAR(World(end, kLeftAnkle).z, body[kRightAnkle].z - hips.z, 1e-6);
    EXPECT_NEAR(World(mirrored, kLeftAnkle).x, -(body[kLeftAnkle].x - hips.x), 1e-6);
    EXPECT_EQ(World(end, kLeftAnkle).name, "left_ankle");
}

// Counts the rises of a signal: local maxima at least `depth` above the last minimum.
int Peaks(const std::vector<double>& v, double depth) {
    int peaks = 0;
    double low = v.front(), high = v.front();
    bool rising = true;
    for (double x : v) {
        if (rising) {
            high = std::max(high, x);
            if (high - x > depth) {
                ++peaks;
                rising = false;
                low = x;
            }
        } else {
            low = std::min(low, x);
            if (x - low > depth) {
                rising = true;
                high = x;
            }
        }
    }
    return peaks;
}

std::vector<double> Track(const MotionStream& s, int landmark, float Keypoints::*axis,
                          double from = 0, double to = 1e9) {
    std::vector<double> out;
    for (const PossFrame& f : s.frames) {
        if (f.t >= from && f.t < to && !f.poss.empty())
            out.push_back(Point(f, landmark).*axis);
    }
    return out;
}

TEST_F(MotionCorpus, MotionHasAChildsTiming) {
    // Rope skipping: the hip rises and falls 1.5 to 2.5 times a second.
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const MotionStream rope = Stream("rope", "steady", seed, 0);
        const int hops = Peaks(Track(rope, kRightHip, &Keypoints::y, 5, 15), 0.01);
        EXPECT_GE(hops, 15) << seed;
        EXPECT_LE(hops, 25) << seed;
    }
    // Alternating hops: the ankles' depth swaps sides on every hop (six hops here).
    const MotionStream hops = Stream("alternate-hops", "steady", 1, 0);
    int swaps = 0, side = 0;
    for (const PossFrame& f : hops.frames) {
        const double depth = Point(f, kLeftAnkle).z - Point(f, kRightAnkle).z;
        const int now = depth > 0.02 ? 1 : depth < -0.02 ? -1 : side;
        swaps += side != 0 && now != side ? 1 : 0;
        side = now;
    }
    EXPECT_EQ(swaps, 5);
    // Heel to toe toward the camera: the ankle moves down the picture, step by step.
    const MotionStream walk = Stream("heel-toe-forward", "walk", 1, 0);
    const auto ankle = Track(walk, kLeftAnkle, &Keypoints::y);
    EXPECT_LT(ankle.back(), ankle.front() - 0.05);
    // Lying for sit-ups: nose on the left, feet on the right, the body level.
    const MotionStream sitUps = Stream("sit-ups", "steady", 1, 0);
    const PossFrame& lying = sitUps.frames.front();
    EXPECT_LT(Point(lying, kNose).x, 0.3);
    EXPECT_GT(Point(lying, kLeftAnkle).x, 0.6);
    EXPECT_LT(std::abs(Point(lying, kNose).y - Point(lying, kRightHip).y),
              0.6 * std::abs(Point(lying, kNose).x - Point(lying, kRightHip).x));
}

// --- The rules on the corpus ---------------------------------------------------------------------

struct Case {
    const char* action;
    const char* variant;
    std::uint64_t seed;
    double jitter;
    Verdict verdict;
    int count;                // the last reported number, or the recogniser's repetitions
    double earliest, latest;  // of the verdict
};

// Streams on which the rules judge rightly; the corpus's misjudgements are in
// docs/posture-accuracy.md.
TEST_F(MotionCorpus, EveryActionJudgesFixedStreams) {
    const Verdict S = Verdict::Success, F = Verdict::Fail, N = Verdict::None;
    const Case cases[] = {
        {"alternate-hops", "steady", 1, 0, S, 2, 2.7, 2.9},
        {"alternate-hops", "too-few", 1, 0, N, 0, 0, 0},
        {"long-jump", "jump", 1, 0.01, S, 0, 3.0, 3.04},  // landed early: waits for 3 s
        {"long-jump", "hop-in-place", 1, 0.01, N, 0, 0, 0},
        {"stairs", "up", 1, 0.01, S, 1, 0.85, 1.0},
        {"stairs", "still", 1, 0.01, N, 0, 0, 0},
        {"jump-down", "steady", 1, 0.01, S, 0, 2.0, 2.1},  // landed before 2 s
        {"jump-down", "no-jump", 1, 0.01, F, 0, 5.0, 5.04},
        {"heel-toe-forward", "walk", 1, 0.01, S, 0, 3.7, 4.0},
        {"heel-toe-forward", "wrong-way", 1, 0.01, N, 0, 0, 0},
        {"heel-toe-backward", "walk", 1, 0.01, S, 0, 3.4, 3.7},
        {"heel-toe-backward", "still", 1, 0.01, N, 0, 0, 0},
        {"obstacle", "high-jump", 1, 0.01, S, 0, 1.3, 1.45},
        {"obstacle", "still", 1, 0.01, N, 0, 0, 0},
        {"turn-front", "turn", 1, 0.005, S, 0, 0, 0.04},  // already facing the camera
        {"turn-back", "half", 1, 0.005, N, 0, 0, 0},
        {"turn-back", "turn", 1, 0.005, S, 0, 1.8, 2.0},
        {"turn-back", "still", 1, 0.005, N, 0, 0, 0},
        {"turn-left", "turn", 1, 0.005, S, 0, 0.7, 0.85},
        {"turn-left", "other-way", 1, 0.005, N, 0, 0, 0},
        {"turn-right", "turn-front-camera", 1, 0.005, S, 0, 1.4, 1.6},
        {"turn-right", "half", 1, 0.005, N, 0, 0, 0},
        {"turn-reverse-front", "turn", 1, 0.005, S, 0, 1.8, 2.0},
        {"turn-reverse-back", "turn", 1, 0.005, S, 0, 1.8, 2.0},
        {"turn-reverse-back", "still", 1, 0.005, N, 0, 0, 0},
        {"turn-reverse-left", "literal", 1, 0.005, N, 0, 0, 0},
        {"turn-reverse-right", "turn", 1, 0.005, S, 0, 1.4, 1.6},
        {"rope", "steady", 1, 0.005, S, 28, 11.4, 11.7},
        {"rope", "gives-up", 1, 0.005, F, 12, 60.0, 60.04},
        {"sit-ups", "steady-portrait", 1, 0.005, S, 10, 28.3, 28.6},
        {"alternate-stand", "switch", 1, 0.01, S, 5, 13.0, 13.3},
        {"alternate-stand", "drops-second", 1, 0.01, F, 0, 17.5, 17.8},
        {"one-leg-stand", "steady", 1, 0.01, S, 5, 6.0, 6.3},
        {"one-leg-stand", "drops", 1, 0, F, 0, 11.8, 11.95},  // the third drop
        {"calibration-stand", "walk-in", 1, 0.005, S, 0, 3.0, 3.04},
        {"calibration-stand", "too-close", 1, 0.005, N, 0, 0, 0},
        {"calibration-lying", "lie-down", 1, 0.005, S, 0, 4.5, 4.7},
        {"calibration-lying", "reversed", 1, 0.005, N, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ActionSpec& action = ActionOf(c.action);
        const VariantSpec& variant = VariantOf(c.action, c.variant);
        const Camera camera(!variant.frontCamera);
        const MotionStream s = Generate(variant, {c.seed, c.jitter, 30});
        // Frames go on after the verdict: the action must have ended once and for all.
        const PlayRecord r = Play(action, s.frames, {.camera = &camera, .stopAtVerdict = false});
        const std::string what = std::string(c.action) + " " + c.variant;
        EXPECT_EQ(Name(r.verdict), std::string(Name(c.verdict))) << what;
        EXPECT_EQ(r.endings, c.verdict == N ? 0 : 1) << what;
        EXPECT_EQ(r.readyTimes.size(), action.calibration ? 0u : 1u) << what;
        EXPECT_EQ(r.numbers.empty() ? r.times : r.LastNumber(), c.count) << what;
        if (c.verdict != N) {
            EXPECT_GE(r.verdictTime, c.earliest) << what;
            EXPECT_LE(r.verdictTime, c.latest) << what;
        }
    }
}

TEST_F(MotionCorpus, RopeSkippingSucceedsBeforeItsLimitAndFailsAtIt) {
    // A beginner: one hop every 2.2 to 3.4 s; its tenth hop lands at 27.9 s.
    const MotionStream s = Stream("rope", "beginner", 9, 0);
    ActionSpec rope = ActionOf("rope");
    rope.possNum = 10;
    rope.possLimitTime = 30;
    const PlayRecord inTime = Play(rope, s.frames);
    EXPECT_EQ(inTime.verdict, Verdict::Success);
    EXPECT_EQ(inTime.LastNumber(), 10);
    EXPECT_NEAR(inTime.verdictTime, 27.9, 0.05);
    // Each hop reported once, counting up.
    for (size_t i = 0; i < inTime.numbers.size(); ++i)
        EXPECT_EQ(inTime.numbers[i].second, static_cast<int>(i) + 1);

    rope.possLimitTime = 27;
    const PlayRecord late = Play(rope, s.frames);
    EXPECT_EQ(late.verdict, Verdict::Fail);
    EXPECT_EQ(late.LastNumber(), 9);
    EXPECT_GT(late.verdictTime, 27.0);  // the first frame past the limit
    EXPECT_LE(late.verdictTime, 27.0 + 1.0 / 30 + 1e-9);
}

TEST_F(MotionCorpus, SitUpsEndAtTheLimitWithTheCountSoFar) {
    // Sit-ups every 3 to 3.5 s; the limit runs from the first one.
    ActionSpec sitUps = ActionOf("sit-ups");
    sitUps.possLimitTime = 7;
    const PlayRecord r = Play(sitUps, Stream("sit-ups", "steady-portrait", 1, 0).frames);
    ASSERT_EQ(r.verdict, Verdict::Success);
    ASSERT_EQ(r.numbers.size(), 3u);
    EXPECT_EQ(r.LastNumber(), 3);
    ASSERT_EQ(r.readyTimes.size(), 1u);
    EXPECT_LT(r.readyTimes[0], r.numbers[0].first);  // ready once lying, before the first
    EXPECT_GT(r.verdictTime, r.numbers[0].first + 7);
    EXPECT_LE(r.verdictTime, r.numbers[0].first + 7 + 1.0 / 30 + 1e-9);
}

MotionStream Lifts(std::vector<KneeLift> lifts, double duration) {
    const VariantSpec v(
        "lifts", true, "", duration, Scene::Standing, false,
        [lifts](const Proportions& p, Random& r) { return KneeLifts(p, r, lifts); });
    return Generate(v, {1, 0, 30});
}

TEST_F(MotionCorpus, OneLegStandResetsOnADropAt4_9sAndFailsOnTheThird) {
    // The foot counts as up from 0.2 s after a lift starts until 0.3 s before it is down.
    const ActionSpec& action = ActionOf("one-leg-stand");
    const PlayRecord cut =
        Play(action, Lifts({{true, 1.0, 6.3}, {true, 7, 9}, {true, 10, 12}}, 14).frames);
    EXPECT_EQ(cut.verdict, Verdict::Fail);
    EXPECT_NEAR(cut.verdictTime, 11.8, 0.05);  // the third drop
    // The first hold ran from 1.2 s to 6.1 s: its seconds counted to 4, then 0 on the drop.
    int highest = 0;
    double dropAt = -1;
    for (auto [t, n] : cut.numbers) {
        if (t < 6.2)
            highest = std::max(highest, n);
        if (dropAt < 0 && t > 5 && n == 0)
            dropAt = t;
    }
    EXPECT_EQ(highest, 4);
    EXPECT_NEAR(dropAt, 6.1, 0.05);
    // The next lift starts the hold afresh from 0.
    for (auto [t, n] : cut.numbers) {
        if (t > 7.2 && t < 8.1)
            EXPECT_EQ(n, 0) << t;
    }

    const PlayRecord held = Play(action, Lifts({{false, 1.0, 6.5}}, 8).frames);
    EXPECT_EQ(held.verdict, Verdict::Success);
    EXPECT_NEAR(held.verdictTime, 6.2, 0.05);
    EXPECT_EQ(held.LastNumber(), 5);
}

TEST_F(MotionCorpus, AlternateStandSwitchesFeetOnce) {
    const PlayRecord r =
        Play(ActionOf("alternate-stand"), Stream("alternate-stand", "switch", 1, 0.005).frames,
             {.stopAtVerdict = false});
    ASSERT_EQ(r.verdict, Verdict::Success);
    ASSERT_EQ(r.switchFeetTimes.size(), 1u);
    // First foot up at 1.13 s: the switch 5 s later; the other foot up at 8.17 s: success 5 s on.
    EXPECT_NEAR(r.switchFeetTimes[0], 6.13, 0.05);
    EXPECT_NEAR(r.verdictTime, 13.17, 0.05);
    EXPECT_EQ(r.endings, 1);
}

TEST_F(MotionCorpus, ReverseLeftTurnFollowsTheCamera) {
    // Opposite of left is the child's own right turn: "向右" on the back camera; the front camera's
    // mirrored picture shows it as "向左", and the recogniser swaps its target to match.
    const MotionStream filmedBack = Stream("turn-reverse-left", "turn", 4, 0.005);
    const MotionStream filmedFront = Stream("turn-reverse-left", "turn-front-camera", 4, 0.005);
    const ActionSpec& action = ActionOf("turn-reverse-left");
    struct Run {
        const MotionStream& stream;
        bool backCamera;
        Verdict verdict;
    } runs[] = {
        {filmedBack, true, Verdict::Success},
        {filmedFront, false, Verdict::Success},
        {filmedBack, false, Verdict::None},  // told front, the turn looks like one to the left
        {filmedFront, true, Verdict::None},
    };
    for (const Run& run : runs) {
        const Camera camera(run.backCamera);
        const PlayRecord r = Play(action, run.stream.frames, {.camera = &camera});
        EXPECT_EQ(Name(r.verdict), std::string(Name(run.verdict)))
            << "back camera " << run.backCamera;
    }
}

TEST_F(MotionCorpus, CalibrationRestartsOnANoseAt069) {
    MotionStream s = Stream("calibration-stand", "fidgety", 1, 0);
    const ActionSpec& action = ActionOf("calibration-stand");
    const PlayRecord steady = Play(action, s.frames, {.stopAtVerdict = false});
    EXPECT_EQ(steady.verdict, Verdict::Success);
    EXPECT_NEAR(steady.verdictTime, 3.0, 1e-9);
    EXPECT_EQ(steady.endings, 1);

    // The child ducks for one frame at 1.5 s.
    const size_t duck = 45;
    s.frames[duck].poss[0].keypoints[kNose].y = 0.69f;
    const PlayRecord restarted = Play(action, s.frames, {.stopAtVerdict = false});
    EXPECT_EQ(restarted.verdict, Verdict::Success);
    EXPECT_EQ(restarted.endings, 1);
    EXPECT_NEAR(restarted.verdictTime, 4.5, 1e-6);
    for (auto [t, held] : restarted.readyPosTimes) {
        if (std::abs(t - 1.5) < 1e-9)
            EXPECT_EQ(held, 0.0f);
        if (t > 1.4 && t < 1.49)
            EXPECT_GT(held, 1.3f);
    }
}

}  // namespace
}  // namespace sprout::motion
