// The two-stage controller with scripted interpreters: the search/track state machine, the
// screen mapping, and the asynchronous call (worker thread, one call in flight, cancellation,
// errors).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/TestLoop.h"
#include "src/pose/BlazePose.h"
#include "src/pose/CancellationSource.h"
#include "tests/src/pose/FakePoseInterpreter.h"

namespace sprout {
namespace {

using testing::FakePoseInterpreter;
using testing::FakePoseRuntime;

// The fake detector declares 2254 anchors with 12 box floats each, so 1000 is a valid row and its
// box starts at float 12000.
constexpr int kAnchor = 1000;

// Detector outputs: nobody, or one person at anchor kAnchor with a hip-to-head vector.
void SetDetection(FakePoseInterpreter& detector, bool found) {
    // Both buffers are reset first, because a test can switch from a found person to nobody on the
    // same interpreter, and the old anchor's score would otherwise survive.
    std::fill(detector.outputs[1].begin(), detector.outputs[1].end(), -20.0f);
    std::fill(detector.outputs[0].begin(), detector.outputs[0].end(), 0.0f);
    if (!found)
        return;
    detector.outputs[1][kAnchor] = 3.0f;
    float* r = detector.outputs[0].data() + kAnchor * 12;
    r[2] = 60, r[3] = 150;
    // The vector runs from (0, 10) to (0, -60): straight up and 70 long, since y grows downward
    // here.
    r[4] = 0, r[5] = 10;   // mid-hip
    r[6] = 0, r[7] = -60;  // above the head
}

// Landmark outputs: a standing body in crop pixels, and the pose score.
void SetLandmarks(FakePoseInterpreter& landmark, float score) {
    std::vector<float>& out = landmark.outputs[0];
    // 39 landmarks of 5 floats fill the fake's 195 outputs. Everything starts at the crop centre
    // (128, 128), and floats 2 and 4 of each landmark keep the zero they were constructed with.
    for (int i = 0; i < 39; ++i) {
        out[i * 5 + 0] = 128, out[i * 5 + 1] = 128, out[i * 5 + 3] = 0.9f;
    }
    out[0 * 5 + 1] = 60;                           // nose above
    // The hips at x 118 and 138 average to 128, so the mid-hip is (128, 150), directly below the
    // nose at y 60.
    out[23 * 5 + 0] = 118, out[23 * 5 + 1] = 150;  // hips below
    out[24 * 5 + 0] = 138, out[24 * 5 + 1] = 150;
    // The score is written as it should come out: the tests expect the same number in the result.
    landmark.outputs[1][0] = score;
}

// Members are destroyed in reverse order, so pose goes before the clock it points to and before
// fakes, whose factory captures the FakePoseRuntime.
class BlazePoseTest : public ::testing::Test {
  protected:
    // Can be called again within one test. Each call builds a new controller whose interpreters
    // replace the raw pointers in fakes, so the invocation counts restart at zero. The outputs are
    // scripted last because the fakes exist only once the controller has been constructed.
    void Build(AspectMode mode = AspectMode::None) {
        BlazePose::Options options;
        options.detect.modelPath = fakes.detectorPath;
        options.detect.aspectMode = mode;
        options.landmark.modelPath = fakes.landmarkPath;
        options.landmark.AspectMode = AspectMode::Fill;  // replaced by the detector's mode
        // Without the filter, landmarks depend on the current frame's scripted outputs and not on
        // earlier frames or the clock.
        options.landmark.useFilter = false;
        pose = std::make_unique<BlazePose>(options, fakes.Runtime(), &clock);
        // The default script is a person with score 0.9, which is enough to keep tracking; tests
        // override it after Build.
        SetDetection(*fakes.detector, true);
        SetLandmarks(*fakes.landmark, 0.9f);
    }
    int Detections() const { return fakes.detector->invocations; }
    int Landmarks() const { return fakes.landmark->invocations; }

    engine::ManualClock clock;
    FakePoseRuntime fakes;
    std::unique_ptr<BlazePose> pose;
    engine::Texture frame{64, 64};
};

// Build puts Fill in the landmark options, so finding Fit there shows that the detector's mode was
// copied over it.
TEST_F(BlazePoseTest, TheLandmarkStageTakesTheDetectorsAspectMode) {
    Build(AspectMode::Fit);
    EXPECT_EQ(pose->GetOptions().landmark.AspectMode, AspectMode::Fit);
    EXPECT_EQ(pose->Landmark().GetAspectMode(), AspectMode::Fit);
    EXPECT_EQ(pose->Detector().GetAspectMode(), AspectMode::Fit);
    EXPECT_TRUE(pose->NeedsDetectionUpdate());
}

// Each score is checked on two frames. The first frame shows which detection is stored, the second
// whether the detector runs again. Both limits are inclusive: from 0.5 the controller tracks, from
// 0.3 it stores the converted landmarks, and below that it keeps the detection and just lowers its
// score. With 0.49 the landmarks are converted, yet the detector count still goes from 1 to 2.
TEST_F(BlazePoseTest, TrackingStateMachine) {
    struct Case {
        const char* name;
        float landmarkScore;
        bool detectsNextFrame;
        bool convertsLandmarks;
    };
    const Case cases[] = {
        {"exactly 0.5 tracks", 0.5f, false, true},
        {"well above tracks", 0.95f, false, true},
        {"0.3 converts but searches", 0.3f, true, true},
        {"0.49 converts but searches", 0.49f, true, true},
        {"below 0.3 only lowers", 0.29f, true, false},
        {"zero only lowers", 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        SetLandmarks(*fakes.landmark, c.landmarkScore);
        const PoseLandmarkDetect::Result* result = pose->Invoke(frame);
        ASSERT_NE(result, nullptr);
        // The returned pointer is the controller's own stored result, not a separate copy.
        EXPECT_EQ(result, pose->LandmarkResult());
        EXPECT_FLOAT_EQ(result->score, c.landmarkScore);
        EXPECT_EQ(Detections(), 1);
        EXPECT_EQ(Landmarks(), 1);

        ASSERT_TRUE(pose->PoseResult().has_value());
        // The stored score is the landmark score in both branches, also where the keypoints still
        // come from the detector.
        EXPECT_FLOAT_EQ(pose->PoseResult()->score, c.landmarkScore);
        // Converted landmarks, or the detection of this frame (decoded again from its outputs).
        const PoseDetect::Result expected = c.convertsLandmarks
                                                ? PoseLandmarkDetect::LandmarkToDetection(*result)
                                                : pose->Detector().GetResults();
        EXPECT_NEAR(pose->PoseResult()->keypoints[0].x, expected.keypoints[0].x, 1e-6f);
        EXPECT_NEAR(pose->PoseResult()->keypoints[0].y, expected.keypoints[0].y, 1e-6f);
        EXPECT_NEAR(pose->PoseResult()->keypoints[1].y, expected.keypoints[1].y, 1e-6f);
        EXPECT_EQ(pose->NeedsDetectionUpdate(), c.detectsNextFrame);

        pose->Invoke(frame);
        // The landmark stage runs on both frames in either case, because a repeated search finds
        // the same scripted person.
        EXPECT_EQ(Detections(), c.detectsNextFrame ? 2 : 1);
        EXPECT_EQ(Landmarks(), 2);
    }
}

TEST_F(BlazePoseTest, TheDetectionFollowsTheLandmarks) {
    Build();
    pose->Invoke(frame);
    // With AspectMode None the viewport landmarks are the frame positions (bottom-up), so the
    // stored detection is their mid-hip turned top-down.
    const auto& l = pose->LandmarkResult()->viewportLandmarks;
    EXPECT_NEAR(pose->PoseResult()->keypoints[0].x, (l[23].x + l[24].x) / 2, 1e-6f);
    // Viewport y grows upward and detection y downward, hence the 1 - y.
    EXPECT_NEAR(pose->PoseResult()->keypoints[0].y, 1 - (l[23].y + l[24].y) / 2, 1e-6f);
    // The nose sits above the hips in the frame.
    EXPECT_GT(l[0].y, l[23].y);
}

TEST_F(BlazePoseTest, NobodyFoundClearsBothResults) {
    Build();
    // A score of 0.1 is below 0.5, so the next frame has to search. With the default 0.9 the
    // controller would track and not look at the changed detector output.
    SetLandmarks(*fakes.landmark, 0.1f);  // lost: the next frame searches
    ASSERT_NE(pose->Invoke(frame), nullptr);
    SetDetection(*fakes.detector, false);
    EXPECT_EQ(pose->Invoke(frame), nullptr);
    EXPECT_FALSE(pose->PoseResult().has_value());
    EXPECT_EQ(pose->LandmarkResult(), nullptr);
    // The count stays at the first frame's 1: an empty detection ends the frame before the
    // landmark stage.
    EXPECT_EQ(Landmarks(), 1);
    EXPECT_TRUE(pose->NeedsDetectionUpdate());
    // And the next frame runs the detector again.
    EXPECT_EQ(pose->Invoke(frame), nullptr);
    EXPECT_EQ(Detections(), 3);
}

TEST_F(BlazePoseTest, AFrameWithNobodyFromTheStart) {
    Build();
    SetDetection(*fakes.detector, false);
    EXPECT_EQ(pose->Invoke(frame), nullptr);
    EXPECT_EQ(pose->Invoke(frame), nullptr);
    EXPECT_EQ(Detections(), 2);
    EXPECT_EQ(Landmarks(), 0);
}

// Checks the order inside Invoke: the landmarks become the stored detection first and are mapped
// to the screen afterwards, so that the next frame's crop does not depend on the screen size.
TEST_F(BlazePoseTest, LandmarksAreMappedToTheScreen) {
    Build(AspectMode::Fit);
    pose->SetScreenSize(1920, 1080);
    const PoseLandmarkDetect::Result* result = pose->Invoke(frame);
    ASSERT_NE(result, nullptr);
    // The tracked detection was taken before the mapping: its mid-hip x is the unmapped one.
    std::array<Vector4, 33> unmapped;
    for (int i = 0; i < 33; ++i) {
        unmapped[i] = result->viewportLandmarks[i];
        // Undoes the Fit mapping for 1920x1080, y' = -0.3889 + 1.7778 * y, where 0.3889 is 840 /
        // 2160 and 1.7778 is 1920 / 1080. A mapped 0.5 gives 0.8889 / 1.7778 = 0.5 again. On a
        // wide screen Fit leaves x alone.
        unmapped[i].y = (unmapped[i].y + 0.3888889f) / 1.7777778f;
    }
    PoseLandmarkDetect::Result copy;
    copy.viewportLandmarks = unmapped;
    copy.score = result->score;
    const PoseDetect::Result expected = PoseLandmarkDetect::LandmarkToDetection(copy);
    EXPECT_NEAR(pose->PoseResult()->keypoints[0].y, expected.keypoints[0].y, 1e-5f);
}

// Screen mapping: (mode, screen) -> where (0, 0), (0.5, 0.5) and (1, 1) go.
TEST(CorrectViewportLandmarks, Table) {
    struct Case {
        AspectMode mode;
        int w, h;
        // Where normalized 0 and 1 land on each axis; points between them are mapped linearly.
        Vector2 min, max;
    };
    // The square overhangs the shorter side by the same amount in both orientations: -0.3889.
    const float wide = (1080.0f - 1920.0f) / (2 * 1080.0f);
    const float narrow = wide;
    // For Fill on 1920x1080, x runs from 840 / 3840 = 0.21875 to 3000 / 3840 = 0.78125, so an x of
    // 0.25 lands at 0.359375. Square screens and None leave the points where they are.
    const Case cases[] = {
        {AspectMode::None, 1920, 1080, {0, 0}, {1, 1}},
        {AspectMode::Fit, 1920, 1080, {0, wide}, {1, 1 - wide}},
        {AspectMode::Fill, 1920, 1080, {(1920.0f - 1080) / 3840, 0}, {(1920.0f + 1080) / 3840, 1}},
        {AspectMode::Fit, 1080, 1920, {narrow, 0}, {1 - narrow, 1}},
        {AspectMode::Fill, 1080, 1920, {0, (1920.0f - 1080) / 3840}, {1, (1920.0f + 1080) / 3840}},
        {AspectMode::Fit, 800, 800, {0, 0}, {1, 1}},
        {AspectMode::Fill, 800, 800, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        SCOPED_TRACE(c.w);
        // The z and w values are arbitrary, some outside 0 to 1, to show that the mapping passes
        // them through untouched.
        std::array<Vector4, 4> l = {Vector4{0, 0, 0.3f, 0.7f}, Vector4{0.5f, 0.5f, -1, 0.2f},
                                    Vector4{1, 1, 2, 1}, Vector4{0.25f, 0.75f, 0, 0}};
        // The mapping works in place, so the inputs are kept for the comparison.
        const auto before = l;
        BlazePose::CorrectViewportLandmarks(l, c.mode, c.w, c.h);
        for (size_t i = 0; i < l.size(); ++i) {
            EXPECT_NEAR(l[i].x, c.min.x + (c.max.x - c.min.x) * before[i].x, 1e-5f);
            EXPECT_NEAR(l[i].y, c.min.y + (c.max.y - c.min.y) * before[i].y, 1e-5f);
            EXPECT_EQ(l[i].z, before[i].z);
            EXPECT_EQ(l[i].w, before[i].w);
        }
        // The centre stays for every mode.
        EXPECT_NEAR(l[1].x, 0.5f, 1e-6f);
        EXPECT_NEAR(l[1].y, 0.5f, 1e-6f);
    }
}

TEST(CorrectViewportLandmarks, FitOnAWideScreen) {
    std::array<Vector4, 2> l = {Vector4{0.5f, 0.5f, 0, 1}, Vector4{0.5f, 0, 0, 1}};
    BlazePose::CorrectViewportLandmarks(l, AspectMode::Fit, 1920, 1080);
    EXPECT_NEAR(l[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(l[0].y, 0.5f, 1e-6f);
    EXPECT_NEAR(l[1].x, 0.5f, 1e-6f);
    // The result lies outside 0 to 1: points in the overhang are not clamped to the screen.
    EXPECT_NEAR(l[1].y, -0.3889f, 1e-4f);
}

TEST(CorrectViewportLandmarks, UnknownModeNamesTheArgument) {
    std::array<Vector4, 1> l{};
    try {
        // The value 3 lies outside the modes the function handles, and it has to throw instead of
        // leaving the points unmapped.
        BlazePose::CorrectViewportLandmarks(l, static_cast<AspectMode>(3), 100, 100);
        // FAIL records the failure and returns from the test, so the catch below does not swallow
        // it.
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("aspectMode"), std::string::npos);
    }
}

// Async -----------------------------------------------------------------------------------------

struct Outcome {
    bool done = false;
    const PoseLandmarkDetect::Result* result = nullptr;
    // Stays null unless the task threw, so testing it as a bool tells success from failure.
    std::exception_ptr error;
};

// Turns a task into a flag and a stored result, so a test can start a call with Forget and step
// the loop while it runs. The shared outcome is held by the coroutine too and stays valid even if
// the test returns early.
engine::Task<void> Capture(engine::Task<const PoseLandmarkDetect::Result*> task,
                           std::shared_ptr<Outcome> outcome) {
    try {
        outcome->result = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set last and on both paths: whoever sees done can read result or error.
    outcome->done = true;
}

// The loop belongs to the derived fixture, so it is destroyed before the base fixture's pose and
// fakes.
class BlazePoseAsyncTest : public BlazePoseTest {
  protected:
    engine::TestLoop loop;
};

TEST_F(BlazePoseAsyncTest, InvokesOnAWorkerAndCompletesOnTheMainThread) {
    Build();
    // Atomic because the hook writes it on the worker thread while the test thread reads it.
    std::atomic<bool> onWorker = false;
    fakes.detector->onInvoke = [&](FakePoseInterpreter&) { onWorker = !loop.loop.IsMainThread(); };
    const PoseLandmarkDetect::Result* result = loop.Run(pose->InvokeAsync(frame, {}));
    EXPECT_TRUE(onWorker);
    ASSERT_NE(result, nullptr);
    EXPECT_FLOAT_EQ(result->score, 0.9f);
    EXPECT_EQ(Detections(), 1);
    EXPECT_EQ(Landmarks(), 1);
    // Same state as the synchronous call.
    EXPECT_FALSE(pose->NeedsDetectionUpdate());
    // The score of 0.9 left the controller tracking, so this call skips the detector and its count
    // stays at 1.
    loop.Run(pose->InvokeAsync(frame, {}));
    EXPECT_EQ(Detections(), 1);
    EXPECT_EQ(Landmarks(), 2);
}

TEST_F(BlazePoseAsyncTest, ASecondCallInFlightIsRefused) {
    Build();
    std::atomic<bool> entered = false;
    std::atomic<bool> release = false;
    // Holds the first call inside the detector until release is set, which keeps it in flight for
    // as long as the test needs.
    fakes.detector->onInvoke = [&](FakePoseInterpreter&) {
        entered = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto first = std::make_shared<Outcome>();
    Capture(pose->InvokeAsync(frame, {}), first).Forget();
    // Wait until the worker is really inside the hook, so the next calls meet a running one
    // whatever the thread timing.
    ASSERT_TRUE(loop.StepUntil([&] { return entered.load(); }));
    try {
        loop.Run(pose->InvokeAsync(frame, {}), 10);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("in flight"), std::string::npos);
    }
    // The synchronous call obeys the same rule, since both share the interpreters and the tracking
    // state.
    EXPECT_THROW(pose->Invoke(frame), std::logic_error);
    // Must come before the wait below, because the first call cannot finish while the hook is
    // spinning.
    release = true;
    ASSERT_TRUE(loop.StepUntil([&] { return first->done; }));
    // The refused calls leave the first one undisturbed: it still completes with a result.
    EXPECT_FALSE(first->error);
    EXPECT_NE(first->result, nullptr);
    // Once it is back, a new call is accepted.
    EXPECT_NE(loop.Run(pose->InvokeAsync(frame, {})), nullptr);
}

TEST_F(BlazePoseAsyncTest, CancellationEndsTheCall) {
    Build();
    CancellationSource source;
    // Cancels from the worker thread in the middle of the call. The detector itself finishes, but
    // the landmark stage must not start, hence its count of zero.
    fakes.detector->onInvoke = [&](FakePoseInterpreter&) { source.Cancel(); };
    EXPECT_THROW(loop.Run(pose->InvokeAsync(frame, source.Token())), OperationCanceled);
    EXPECT_EQ(Landmarks(), 0);
    // A cancelled token refuses at once; a fresh one works.
    EXPECT_THROW(loop.Run(pose->InvokeAsync(frame, source.Token())), OperationCanceled);
    fakes.detector->onInvoke = nullptr;
    EXPECT_NE(loop.Run(pose->InvokeAsync(frame, {})), nullptr);
}

TEST_F(BlazePoseAsyncTest, AnOwnersEndCancels) {
    Build();
    auto owner = std::make_unique<engine::Lifetime>();
    // The token follows the owner's lifetime, so destroying the owner cancels the call without an
    // explicit Cancel.
    const CancellationToken token = CancellationToken::FromLifetime(*owner);
    fakes.landmark->onInvoke = [&](FakePoseInterpreter&) {};
    auto outcome = std::make_shared<Outcome>();
    Capture(pose->InvokeAsync(frame, token), outcome).Forget();
    owner.reset();
    ASSERT_TRUE(loop.StepUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    // Rethrown to check the type, because an exception_ptr cannot be inspected directly.
    EXPECT_THROW(std::rethrow_exception(outcome->error), OperationCanceled);
}

TEST_F(BlazePoseAsyncTest, AnErrorEndsTheTaskAndKeepsTheState) {
    Build();
    // A good first call leaves the controller tracking, so the second goes straight to the
    // landmark stage, where the error is scripted.
    loop.Run(pose->InvokeAsync(frame, {}));
    // A copy, so that the comparison after the failed call does not read the controller's own
    // storage twice.
    const PoseDetect::Result tracked = *pose->PoseResult();
    fakes.landmark->error = "landmark model failed";
    try {
        loop.Run(pose->InvokeAsync(frame, {}));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The worker's exception reaches the awaiting side with its type and text unchanged.
        EXPECT_EQ(std::string(e.what()), "landmark model failed");
    }
    ASSERT_TRUE(pose->PoseResult().has_value());
    EXPECT_EQ(pose->PoseResult()->keypoints[0], tracked.keypoints[0]);
    // The flag is released after an error.
    fakes.landmark->error.clear();
    EXPECT_NE(loop.Run(pose->InvokeAsync(frame, {})), nullptr);
}

}  // namespace
}  // namespace sprout
