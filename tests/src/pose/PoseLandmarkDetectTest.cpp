// The landmark stage: the crop matrix, decoding of the outputs (255 scaling, world landmarks,
// the filters on an injected clock), LandmarkToDetection and the options.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/Clock.h"
#include "src/pose/PoseLandmarkDetect.h"
#include "src/pose/RelativeVelocityFilter3D.h"
#include "tests/src/pose/FakePoseInterpreter.h"

namespace sprout {
namespace {

using testing::FakePoseRuntime;

// Builds the minimum the crop needs: keypoint 0 is the crop's centre and keypoint 1 gives its
// direction and size. Both are top-down, and the rectangle stays empty.
PoseDetect::Result Pose(Vector2 k0, Vector2 k1, float score = 0.9f) {
    PoseDetect::Result pose;
    pose.score = score;
    pose.keypointCount = 2;
    pose.keypoints[0] = k0;
    pose.keypoints[1] = k1;
    return pose;
}

// Independent closed form of the crop: a frame point p (bottom-up) goes to
// R(theta) * ((p.x, 1 - p.y) - k0) / z - shift + 0.5, with theta the rotation that turns the
// direction k0 -> k1 (top-down) to the crop's up, and z the crop side = 2 |k1 - k0| * scale.
// Holds for a uniform scale, the only one the pipeline uses.
struct CropReference {
    Vector2 k0;
    float theta;  // radians
    Vector2 z;
    Vector2 shift;

    // The two keypoints must differ, otherwise the side is 0 and ToCrop divides by it.
    CropReference(const PoseDetect::Result& pose, Vector2 scale, Vector2 shiftIn) {
        k0 = pose.keypoints[0];
        const Vector2 d = pose.keypoints[1] - k0;
        // Upright, d = (0, -0.4) gives atan2(0.4, 0) = pi / 2 and theta = -pi, a half turn that
        // takes the top-down "towards the head" to positive y. For the lying case, d = (-0.3, 0)
        // gives theta = -pi / 2.
        theta = -(std::atan2(-d.y, -d.x) + std::numbers::pi_v<float> / 2);
        // The distance between the keypoints is half the unscaled side. Upright, 2 * 0.4 = 0.8,
        // and the scale 1.5 makes the crop 1.2 frame units wide.
        const float side = 2 * std::sqrt(d.SqrMagnitude());
        z = {side * scale.x, side * scale.y};
        shift = shiftIn;
    }
    Vector2 ToCrop(Vector2 p) const {
        // Frame points are bottom-up but k0 is top-down, so y is flipped before the subtraction.
        const Vector2 q{p.x - k0.x, 1 - p.y - k0.y};
        const float c = std::cos(theta), s = std::sin(theta);
        // Rotation comes first, then the division by the side, then the shift. For the upright
        // head, q = (0, -0.4) becomes y = 0.4 / 1.2 + 0.5 = 0.833.
        return {(c * q.x - s * q.y) / z.x - shift.x + 0.5f,
                (s * q.x + c * q.y) / z.y - shift.y + 0.5f};
    }
    // Inverse of ToCrop, with its steps undone in reverse order: remove the centre offset and
    // shift, multiply by the side, rotate by the transposed matrix, then add k0 and flip y back.
    Vector2 ToFrame(Vector2 crop) const {
        const Vector2 r{(crop.x - 0.5f + shift.x) * z.x, (crop.y - 0.5f + shift.y) * z.y};
        const float c = std::cos(theta), s = std::sin(theta);
        const Vector2 q{c * r.x + s * r.y, -s * r.x + c * r.y};
        return {q.x + k0.x, 1 - (q.y + k0.y)};
    }
};

struct CropCase {
    const char* name;
    Vector2 k0, k1;
    Vector2 scale, shift;
};

// Directions cover head up, tilted, sideways and down, so a sign error in the rotation cannot
// pass. Every scale is uniform, as the closed form requires, and only the last case has a shift.
const CropCase kCropCases[] = {
    {"upright", {0.5f, 0.6f}, {0.5f, 0.2f}, {1.5f, 1.5f}, {0, 0}},
    {"upright off centre", {0.3f, 0.7f}, {0.3f, 0.45f}, {1.5f, 1.5f}, {0, 0}},
    {"leaning right", {0.4f, 0.6f}, {0.55f, 0.3f}, {1.5f, 1.5f}, {0, 0}},
    {"lying", {0.5f, 0.5f}, {0.2f, 0.5f}, {1.0f, 1.0f}, {0, 0}},
    {"upside down", {0.6f, 0.3f}, {0.6f, 0.7f}, {1.25f, 1.25f}, {0, 0}},
    {"shifted", {0.5f, 0.5f}, {0.45f, 0.25f}, {1.5f, 1.5f}, {0.1f, -0.05f}},
};

TEST(PoseLandmarkCropMatrix, MatchesTheClosedForm) {
    for (const CropCase& c : kCropCases) {
        SCOPED_TRACE(c.name);
        PoseLandmarkDetect::Options options;
        options.poseScale = c.scale;
        options.poseShift = c.shift;
        const PoseDetect::Result pose = Pose(c.k0, c.k1);
        const Matrix4x4 crop = PoseLandmarkDetect::CalcCropMatrix(pose, options);
        const CropReference reference(pose, c.scale, c.shift);
        // The last point is the mid-hip turned bottom-up. It must land at 0.5 - shift, which is
        // (0.4, 0.55) for the shifted case.
        for (Vector2 p : {Vector2{0.5f, 0.5f}, Vector2{0.1f, 0.9f}, Vector2{0.7f, 0.2f},
                          Vector2{c.k0.x, 1 - c.k0.y}}) {
            const Vector3 got = crop.MultiplyPoint({p.x, p.y, 0});
            const Vector2 want = reference.ToCrop(p);
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
        }
    }
}

TEST(PoseLandmarkCropMatrix, BodyAxisPointsUpInTheCrop) {
    // Without shift: mid-hip lands in the centre, the point k1 straight above it at half the
    // crop's unscaled side.
    for (const CropCase& c : kCropCases) {
        // A shift moves the hip off the centre, so the simple positions checked below hold only
        // without one.
        if (c.shift.x != 0 || c.shift.y != 0)
            continue;
        SCOPED_TRACE(c.name);
        PoseLandmarkDetect::Options options;
        options.poseScale = c.scale;
        const Matrix4x4 crop = PoseLandmarkDetect::CalcCropMatrix(Pose(c.k0, c.k1), options);
        const Vector3 hip = crop.MultiplyPoint({c.k0.x, 1 - c.k0.y, 0});
        const Vector3 head = crop.MultiplyPoint({c.k1.x, 1 - c.k1.y, 0});
        EXPECT_NEAR(hip.x, 0.5f, 1e-5f);
        EXPECT_NEAR(hip.y, 0.5f, 1e-5f);
        EXPECT_NEAR(head.x, 0.5f, 1e-5f);
        // k1 lies |d| from the hip and the side is 2 |d| * scale, so the offset is 0.5 / scale:
        // 0.833 for a scale of 1.5 and 0.9 for 1.25, whatever the body's length.
        EXPECT_NEAR(head.y, 0.5f + 0.5f / c.scale.y, 1e-5f);
    }
}

// Fixture for the landmark stage on a fake interpreter and a clock that moves only when a test
// advances it. Tests either go through SetPose and Run, or set the crop and tensors directly and
// call UpdateResult to check the decoding alone.
class PoseLandmarkDetectTest : public ::testing::Test {
  protected:
    void Build(PoseLandmarkDetect::Options options) {
        options.modelPath = fakes.landmarkPath;
        stage.reset();
        stage = std::make_unique<PoseLandmarkDetect>(options, fakes.Runtime(), &clock);
    }
    // Raw landmark i at crop pixels (x, y), depth z, visibility v.
    static void SetRaw(std::span<float> out, int i, float x, float y, float z, float v) {
        // Each landmark takes five floats. The fifth is a fixed filler that no expectation here
        // refers to.
        out[i * 5 + 0] = x, out[i * 5 + 1] = y, out[i * 5 + 2] = z, out[i * 5 + 3] = v;
        out[i * 5 + 4] = 0.5f;
    }

    // The stage receives a pointer to this clock, so the clock and the fakes are declared before
    // the stage and outlive it.
    engine::ManualClock clock;
    FakePoseRuntime fakes;
    std::unique_ptr<PoseLandmarkDetect> stage;
};

TEST_F(PoseLandmarkDetectTest, DefaultOptions) {
    const PoseLandmarkDetect::Options o;
    EXPECT_TRUE(o.useWorldLandmarks);
    EXPECT_TRUE(o.useFilter);
    EXPECT_EQ(o.filterVelocityScale, (Vector3{10, 10, 2}));
    EXPECT_EQ(o.poseShift, (Vector2{0, 0}));
    EXPECT_EQ(o.poseScale, (Vector2{1.5f, 1.5f}));
    EXPECT_FALSE(o.enableSegmentation);
    EXPECT_FLOAT_EQ(o.segmentationSigma, 1.0f);
    EXPECT_EQ(o.AspectMode, AspectMode::Fit);
    EXPECT_EQ(o.cachedFilterVelocityScale, (Vector3{0, 0, 0}));
    EXPECT_EQ(PoseLandmarkDetect::Connections.size(), 35u);
}

TEST_F(PoseLandmarkDetectTest, BuildsFiltersAndResult) {
    PoseLandmarkDetect::Options options;
    options.filterVelocityScale = {3, 4, 5};
    Build(options);
    ASSERT_EQ(stage->Filters().size(), 33u);
    for (const auto& filter : stage->Filters()) {
        EXPECT_EQ(filter.VelocityScale(), (Vector3{3, 4, 5}));
        // The window size and distance mode checked here are the ones the reference filters in
        // FiltersRunOnTheStopwatch are built with; a change to them has to be made in both tests.
        EXPECT_EQ(filter.X().MaxWindowSize(), 5u);
        EXPECT_EQ(filter.X().DistanceMode(),
                  RelativeVelocityFilter::DistanceEstimationMode::LegacyTransition);
    }
    // Before the first frame the score is 0, not the detector's -1, and the world landmarks
    // already exist because the default options ask for them.
    EXPECT_EQ(stage->GetResult().score, 0);
    EXPECT_TRUE(stage->GetResult().worldLandmarks.has_value());
    EXPECT_EQ(stage->GetResult().SegmentationTexture, nullptr);
    EXPECT_EQ(stage->InputTexture().width, 256);
}

TEST_F(PoseLandmarkDetectTest, UpdateResultMapsCropPixelsBackThroughTheCrop) {
    PoseLandmarkDetect::Options options;
    // With filtering on, successive cases would influence each other; off, each result depends on
    // the current tensors alone.
    options.useFilter = false;
    Build(options);
    for (const CropCase& c : kCropCases) {
        SCOPED_TRACE(c.name);
        PoseLandmarkDetect::Options cropOptions;
        cropOptions.poseScale = c.scale;
        cropOptions.poseShift = c.shift;
        const PoseDetect::Result pose = Pose(c.k0, c.k1);
        // Sets the crop directly instead of running a frame, so the decoding can be checked
        // against any crop without the image conversion.
        stage->SetCrop(PoseLandmarkDetect::CalcCropMatrix(pose, cropOptions), Matrix4x4(),
                       {640, 480});
        // The span refers to the tensor itself, so values written through it are what UpdateResult
        // reads.
        std::span<float> out = stage->Output0();
        for (int i = 0; i < 33; ++i)
            SetRaw(out, i, 7.0f * i, 255.0f - 5.0f * i, 0.5f * i - 4, 0.03f * i);
        // Overwrites landmark 0 from the loop. Raw (255, 0) must become crop (1, 1), since raw y
        // runs down and crop y runs up.
        SetRaw(out, 0, 255, 0, 10, 0.9f);  // the crop's top-right corner
        stage->Output1()[0] = 0.77f;
        // Fills 117 / 3 = 39 points; only the first 33 are compared, as the result has 33
        // landmarks.
        for (int i = 0; i < 117; ++i)
            stage->Output4()[i] = 0.01f * i - 0.3f;
        stage->UpdateResult();

        const PoseLandmarkDetect::Result& result = stage->GetResult();
        EXPECT_FLOAT_EQ(result.score, 0.77f);
        const CropReference reference(pose, c.scale, c.shift);
        for (int i = 0; i < 33; ++i) {
            const float* raw = &out[i * 5];
            // 255, not 256: pixel 255 is the crop's far edge.
            const Vector2 want = reference.ToFrame({raw[0] / 255, 1 - raw[1] / 255});
            const Vector4& got = result.viewportLandmarks[i];
            EXPECT_NEAR(got.x, want.x, 1e-4f) << i;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << i;
            // The expected depth grows with the square of the crop side: for the upright crop of
            // 1.2, a raw depth of 10 becomes 10 * 1.44 / 255 = 0.0565.
            EXPECT_NEAR(got.z, raw[2] * reference.z.x * reference.z.x / 255, 1e-4f) << i;
            EXPECT_FLOAT_EQ(got.w, raw[3]) << i;
            const Vector4& world = (*result.worldLandmarks)[i];
            EXPECT_FLOAT_EQ(world.x, stage->Output4()[3 * i]);
            // World landmarks skip the crop; only y changes sign, from down to up. Their tensor
            // has three values per point, so the visibility is taken from the first output.
            EXPECT_FLOAT_EQ(world.y, -stage->Output4()[3 * i + 1]);
            EXPECT_FLOAT_EQ(world.z, stage->Output4()[3 * i + 2]);
            EXPECT_FLOAT_EQ(world.w, raw[3]);
        }
    }
}

TEST_F(PoseLandmarkDetectTest, WithoutWorldLandmarksOutputFourIsNeverRead) {
    PoseLandmarkDetect::Options options;
    options.useWorldLandmarks = false;
    Build(options);
    // The pose must be set before Run, which derives the crop from it.
    stage->SetPose(Pose({0.5f, 0.6f}, {0.5f, 0.3f}));
    engine::Texture frame(32, 24);
    stage->Run(frame);
    EXPECT_FALSE(stage->GetResult().worldLandmarks.has_value());
    EXPECT_EQ(fakes.landmark->outputReads[4], 0);
    // Output 2 stays unread as well, because segmentation is off by default. The other two counts
    // show that a frame reads each needed output exactly once.
    EXPECT_EQ(fakes.landmark->outputReads[2], 0);
    EXPECT_EQ(fakes.landmark->outputReads[0], 1);
    EXPECT_EQ(fakes.landmark->outputReads[1], 1);
}

TEST_F(PoseLandmarkDetectTest, PreProcessSetsCropTrimAndSize) {
    Build({});
    const PoseDetect::Result pose = Pose({0.4f, 0.55f}, {0.45f, 0.3f});
    stage->SetPose(pose);
    engine::Texture frame(320, 180);
    stage->Run(frame);
    EXPECT_EQ(stage->InputTextureSize(), (std::pair<int, int>{320, 180}));
    // Exact equality is right here: the stage must use the same static function on the same pose
    // and options.
    EXPECT_EQ(stage->CropMatrix(), PoseLandmarkDetect::CalcCropMatrix(pose, stage->GetOptions()));
    EXPECT_TRUE(stage->CameraTrimMatrix().ApproximatelyEquals(
        TextureToTensor::GetAspectScaledMatrix(320, 180, 256, 256, AspectMode::Fit), 1e-6f));
}

// Runs two stages on identical tensors, one filtering and one not. The unfiltered landmarks are
// then passed through filters owned by the test, and the outcome must equal the filtering stage's
// result.
TEST_F(PoseLandmarkDetectTest, FiltersRunOnTheStopwatch) {
    Build({});
    const PoseDetect::Result pose = Pose({0.5f, 0.6f}, {0.5f, 0.3f});
    stage->SetCrop(PoseLandmarkDetect::CalcCropMatrix(pose, stage->GetOptions()), Matrix4x4(),
                   {64, 64});
    // A reference filter bundle fed the same unfiltered values at the same times.
    PoseLandmarkDetect::Options unfilteredOptions;
    // This stage supplies the filters' input, so it has to do the same crop mapping without any
    // smoothing. Its clock stays at 0, which has no effect with the filter off.
    unfilteredOptions.useFilter = false;
    unfilteredOptions.useWorldLandmarks = false;
    engine::ManualClock otherClock;
    FakePoseRuntime otherFakes;
    unfilteredOptions.modelPath = otherFakes.landmarkPath;
    PoseLandmarkDetect unfiltered(unfilteredOptions, otherFakes.Runtime(), &otherClock);
    unfiltered.SetCrop(stage->CropMatrix(), Matrix4x4(), {64, 64});
    std::vector<RelativeVelocityFilter3D> reference;
    for (int i = 0; i < 33; ++i) {
        reference.emplace_back(5, 10.0f,
                               RelativeVelocityFilter::DistanceEstimationMode::LegacyTransition);
        // Must match the default filterVelocityScale, since the stage under test is built with
        // default options.
        reference.back().SetVelocityScale({10, 10, 2});
    }

    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        // Time moves before each update, giving timestamps 0.25, 0.2833, 0.3167 and so on; the
        // uneven first step shows that the real elapsed time is used.
        clock.Advance(frame == 0 ? 0.25 : 1.0 / 30);
        for (int i = 0; i < 33; ++i) {
            const float x = 100 + 2.0f * i + 6.0f * frame;
            // x moves at constant speed while y accelerates with the square of the frame, so the
            // filters meet both steady and changing velocity.
            const float y = 60 + 4.0f * i - 3.0f * frame * frame;
            SetRaw(stage->Output0(), i, x, y, 1.0f * frame, 0.9f);
            SetRaw(unfiltered.Output0(), i, x, y, 1.0f * frame, 0.9f);
        }
        stage->UpdateResult();
        unfiltered.UpdateResult();
        const auto& raw = unfiltered.GetResult().viewportLandmarks;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const Vector4& l : raw) {
            minX = std::min(minX, l.x), maxX = std::max(maxX, l.x);
            minY = std::min(minY, l.y), maxY = std::max(maxY, l.y);
        }
        // Distances are made relative to the body's size: the inverse of the mean of the bounding
        // box's width and height over all 33 landmarks. A box 0.2 wide and 0.4 high gives 1 / 0.3
        // = 3.33.
        const float valueScale = 1 / (((maxX - minX) + (maxY - minY)) / 2);
        const double timestamp = clock.Now();  // the stopwatch started at 0
        EXPECT_DOUBLE_EQ(stage->ElapsedSeconds(), timestamp);
        for (int i = 0; i < 33; ++i) {
            // Apply changes the filter's history, so each reference filter must be called exactly
            // once per frame and in time order.
            const Vector3 want = reference[i].Apply(timestamp, valueScale, raw[i].Xyz());
            const Vector4& got = stage->GetResult().viewportLandmarks[i];
            EXPECT_NEAR(got.x, want.x, 1e-5f) << i;
            EXPECT_NEAR(got.y, want.y, 1e-5f) << i;
            EXPECT_NEAR(got.z, want.z, 1e-5f) << i;
            // Visibility is passed on unfiltered.
            EXPECT_FLOAT_EQ(got.w, 0.9f);
            if (frame == 0)
                EXPECT_EQ(got.Xyz(), raw[i].Xyz());  // the first sample passes through
        }
    }
}

TEST_F(PoseLandmarkDetectTest, FilterScaleChangesReachEveryFilter) {
    Build({});
    stage->UpdateFilterScale({1, 2, 3});
    for (const auto& filter : stage->Filters())
        EXPECT_EQ(filter.VelocityScale(), (Vector3{1, 2, 3}));
    // The stored options follow the change too, so GetOptions and the running filters agree.
    EXPECT_EQ(stage->GetOptions().filterVelocityScale, (Vector3{1, 2, 3}));
}

TEST(PoseLandmarkToDetection, MidHipAndNoseTopDown) {
    PoseLandmarkDetect::Result result;
    result.score = 0.66f;
    result.viewportLandmarks[0] = {0.52f, 0.8f, 0, 1};
    result.viewportLandmarks[23] = {0.45f, 0.4f, 0, 1};
    result.viewportLandmarks[24] = {0.55f, 0.36f, 0, 1};
    // Turns the landmarks of one frame into the same keypoint form the detector delivers, the
    // input CalcCropMatrix takes, so y is flipped to top-down.
    const PoseDetect::Result d = PoseLandmarkDetect::LandmarkToDetection(result);
    EXPECT_FLOAT_EQ(d.score, 0.66f);
    ASSERT_EQ(d.keypointCount, 2);
    EXPECT_NEAR(d.keypoints[0].x, 0.5f, 1e-6f);
    EXPECT_NEAR(d.keypoints[0].y, 1 - 0.38f, 1e-6f);
    // The second keypoint lies on the line from mid-hip through the nose, 1.2 times as far out.
    // Hips average to (0.5, 0.38) and the nose is (0.02, 0.42) away, giving (0.524, 0.884), or
    // 0.116 top-down.
    EXPECT_NEAR(d.keypoints[1].x, 0.5f + 1.2f * 0.02f, 1e-6f);
    EXPECT_NEAR(d.keypoints[1].y, 1 - (0.38f + 1.2f * 0.42f), 1e-6f);
    // No box is produced; the crop is computed from the two keypoints, so it is not needed.
    EXPECT_EQ(d.rect, Rect{});
}

}  // namespace
}  // namespace sprout
