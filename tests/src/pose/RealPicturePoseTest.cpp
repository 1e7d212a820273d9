// The whole pipeline on the real models and photographs: a person is found in each picture, the
// landmark score is high and the landmarks are plausible (inside the person's box, in body order
// from head to feet); tracking holds over consecutive video frames and over a picture that moves
// and grows frame by frame. Skipped when the models or pictures are not in the assets tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/Clock.h"
#include "src/pose/BlazePose.h"
#include "src/pose/TflitePoseInterpreter.h"
#include "tests/src/pose/TestPictures.h"
#include "tests/src/pose/VideoFrameReader.h"
#include "tflite/Interpreter.h"

namespace sprout {
namespace {

using testing::LoadPicture;
using testing::ModelsDir;
using testing::PicturesDir;

// A person's box in picture pixels (top-down), read off the photograph by eye.
struct Box {
    int left, top, right, bottom;
    // Widened by `fraction` of its size on every side.
    bool Contains(float x, float y, float fraction) const {
        const float dx = (right - left) * fraction;
        const float dy = (bottom - top) * fraction;
        return x >= left - dx && x <= right + dx && y >= top - dy && y <= bottom + dy;
    }
};

struct PictureCase {
    const char* name;
    const char* file;
    // The part of the picture the camera sees (w = 0: all of it).
    int cropX, cropY, cropW, cropH;
    // The people in that part; the one holding the landmarks' mid-hip is checked.
    std::vector<Box> people;
    // Landmarks checked against the box: 33 for a body in view from head to feet (then knees and
    // ankles must lie below the hips too), 25 (face, arms, hips) when the legs are cut off.
    int checkedLandmarks;
};

const std::vector<PictureCase>& PictureCases() {
    static const std::vector<PictureCase> cases = {
        {"woman in a field", "person.jpg", 0, 0, 0, 0, {{190, 98, 275, 375}}, 33},
        {"man with a ball",
         "basketball1.png",
         0,
         0,
         0,
         0,
         {{30, 78, 165, 480}, {435, 20, 640, 480}},
         33},
        {"group, girl in front", "2008_004176.jpg", 0, 0, 0, 0, {{160, 205, 282, 438}}, 25},
        {"walker on a beach", "kite.jpg", 40, 580, 150, 200, {{70, 30, 127, 187}}, 33},
    };
    return cases;
}

const char* const kLandmarkModels[] = {"pose_landmark_lite.tflite", "pose_landmark_full.tflite",
                                       "pose_landmark_heavy.tflite"};

bool HaveModels() {
    return std::filesystem::exists(ModelsDir() / "pose_detection.tflite") &&
           std::filesystem::exists(ModelsDir() / "pose_landmark_full.tflite");
}

// `clock` times the landmark filters; the tracking tests step a manual one a frame at a time, so
// the filters see the video's frame rate however slowly the machine runs them.
std::unique_ptr<BlazePose> MakePose(const std::string& landmarkModel, int screenW, int screenH,
                                    bool filter = true, const engine::Clock* clock = nullptr) {
    BlazePose::Options options;
    options.detect.modelPath = "pose_detection.tflite";
    options.landmark.modelPath = landmarkModel;
    options.landmark.useFilter = filter;
    auto pose =
        std::make_unique<BlazePose>(options, TflitePoseInterpreter::Runtime(ModelsDir()), clock);
    // With the screen the size of the frame, viewport landmarks are frame positions.
    pose->SetScreenSize(screenW, screenH);
    return pose;
}

float MeanY(const PoseLandmarkDetect::Result& r, int a, int b) {
    return (r.viewportLandmarks[a].y + r.viewportLandmarks[b].y) / 2;
}

class RealPicturePoseTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealPicturePoseTest, FindsThePersonWithPlausibleLandmarks) {
    if (!HaveModels())
        GTEST_SKIP() << "no pose models in " << ModelsDir();
    if (!std::filesystem::exists(ModelsDir() / GetParam()))
        GTEST_SKIP() << GetParam() << " not in " << ModelsDir();
    int tested = 0;
    for (const PictureCase& c : PictureCases()) {
        SCOPED_TRACE(c.name);
        std::optional<engine::Texture> picture = LoadPicture(c.file);
        if (!picture)
            continue;
        ++tested;
        const engine::Texture frame =
            c.cropW > 0 ? testing::Crop(*picture, c.cropX, c.cropY, c.cropW, c.cropH) : *picture;
        auto pose = MakePose(GetParam(), frame.width, frame.height);
        // The first frame detects; the next ones track on the crop the landmarks place.
        const PoseLandmarkDetect::Result* result = nullptr;
        for (int i = 0; i < 3; ++i)
            result = pose->Invoke(frame);
        ASSERT_NE(result, nullptr) << "nobody found";
        std::printf("[ score    ] %-22s %-28s detector %.3f landmarks %.4f\n", c.name, GetParam(),
                    pose->Detector().GetResults().score, result->score);
        EXPECT_GE(pose->Detector().GetResults().score, 0.5f);
        EXPECT_GE(result->score, 0.9f);
        EXPECT_FALSE(pose->NeedsDetectionUpdate());

        // Pixels, top-down.
        auto px = [&](int i) { return result->viewportLandmarks[i].x * frame.width; };
        auto py = [&](int i) { return (1 - result->viewportLandmarks[i].y) * frame.height; };
        const float hipX = (px(23) + px(24)) / 2;
        const float hipY = (py(23) + py(24)) / 2;
        const Box* person = nullptr;
        for (const Box& b : c.people) {
            if (b.Contains(hipX, hipY, 0))
                person = &b;
        }
        ASSERT_NE(person, nullptr) << "mid-hip (" << hipX << ", " << hipY << ") is in nobody";
        for (int i = 0; i < c.checkedLandmarks; ++i) {
            EXPECT_TRUE(person->Contains(px(i), py(i), 0.1f))
                << "landmark " << i << " at (" << px(i) << ", " << py(i) << ")";
        }

        // Bottom-up y: nose above shoulders above hips (above knees above ankles).
        const float nose = result->viewportLandmarks[0].y;
        const float shoulders = MeanY(*result, 11, 12);
        const float hips = MeanY(*result, 23, 24);
        EXPECT_GT(nose, shoulders);
        EXPECT_GT(shoulders, hips);
        if (c.checkedLandmarks == 33) {
            const float knees = MeanY(*result, 25, 26);
            const float ankles = MeanY(*result, 27, 28);
            EXPECT_GT(hips, knees);
            EXPECT_GT(knees, ankles);
        }
        ASSERT_TRUE(result->worldLandmarks.has_value());
        // World space is metric with y up: the nose is well above the hips' centre.
        EXPECT_GT((*result->worldLandmarks)[0].y, 0.3f);
    }
    if (tested == 0)
        GTEST_SKIP() << "no pictures in " << PicturesDir();
}

INSTANTIATE_TEST_SUITE_P(LandmarkModels, RealPicturePoseTest, ::testing::ValuesIn(kLandmarkModels),
                         [](const auto& info) {
                             std::string name = info.param;
                             name = name.substr(14, name.find('.') - 14);  // lite, full, heavy
                             return name;
                         });

TEST(RealPictureSegmentation, TheMaskCoversThePerson) {
    if (!HaveModels())
        GTEST_SKIP() << "no pose models in " << ModelsDir();
    std::optional<engine::Texture> picture = LoadPicture("person.jpg");
    if (!picture)
        GTEST_SKIP() << "no person.jpg in " << PicturesDir();
    BlazePose::Options options;
    options.detect.modelPath = "pose_detection.tflite";
    options.landmark.modelPath = "pose_landmark_full.tflite";
    options.landmark.enableSegmentation = true;
    BlazePose pose(options, TflitePoseInterpreter::Runtime(ModelsDir()));
    const PoseLandmarkDetect::Result* result = nullptr;
    for (int i = 0; i < 3; ++i)
        result = pose.Invoke(*picture);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->SegmentationTexture, nullptr);
    const engine::Texture& mask = *result->SegmentationTexture;
    ASSERT_EQ(mask.width, picture->width);
    ASSERT_EQ(mask.height, picture->height);
    // Inside the woman (jacket, trousers) against sky, grass and the horse.
    struct Probe {
        int x, y;
        bool person;
    };
    const Probe probes[] = {{230, 190, true},  {225, 230, true},  {232, 290, true},
                            {235, 130, true},  {60, 60, false},   {450, 230, false},
                            {100, 380, false}, {320, 250, false}, {600, 400, false}};
    for (const Probe& p : probes) {
        const int v = mask.Pixel(p.x, p.y)[0];
        if (p.person)
            EXPECT_GT(v, 200) << p.x << "," << p.y;
        else
            EXPECT_LT(v, 50) << p.x << "," << p.y;
    }
    int person = 0;
    for (size_t i = 0; i < mask.rgba.size(); i += 4)
        person += mask.rgba[i] > 127;
    // The woman covers about 5 % of the picture.
    const float share = static_cast<float>(person) / (mask.width * mask.height);
    std::printf("[ mask     ] person.jpg: %.1f %% of the picture is person\n", share * 100);
    EXPECT_GT(share, 0.02f);
    EXPECT_LT(share, 0.10f);
}

Vector2 MidHip(const PoseLandmarkDetect::Result& r) {
    return {(r.viewportLandmarks[23].x + r.viewportLandmarks[24].x) / 2,
            (r.viewportLandmarks[23].y + r.viewportLandmarks[24].y) / 2};
}

// The mid-hip that a fresh pipeline finds on a single still frame (detector first, then a few
// frames of tracking on the same picture): the reference for a moved picture.
std::optional<Vector2> FreshMidHip(const engine::Texture& frame) {
    auto pose = MakePose("pose_landmark_full.tflite", frame.width, frame.height, false);
    const PoseLandmarkDetect::Result* result = nullptr;
    for (int i = 0; i < 3; ++i)
        result = pose->Invoke(frame);
    if (!result || result->score < 0.5f)
        return std::nullopt;
    return MidHip(*result);
}

// The distance from `hip` (viewport, bottom-up) to the nearest mid-hip keypoint among all the
// detector's candidates on `frame`: the detector's own view of where people are. None when the
// detector finds nobody.
std::optional<float> NearestDetectedHip(BlazePose& fresh, const engine::Texture& frame,
                                        Vector2 hip) {
    fresh.Detector().Run(frame);
    fresh.Detector().GetResults();
    std::optional<float> nearest;
    for (const PoseDetect::Result& candidate : fresh.Detector().Results()) {
        std::array<Vector4, 1> k{
            Vector4{candidate.keypoints[0].x, 1 - candidate.keypoints[0].y, 0, 0}};
        BlazePose::CorrectViewportLandmarks(k, AspectMode::Fit, frame.width, frame.height);
        const float d = std::sqrt((Vector2{k[0].x, k[0].y} - hip).SqrMagnitude());
        nearest = nearest ? std::min(*nearest, d) : d;
    }
    return nearest;
}

TEST(RealVideoTracking, FollowsAWalkerOverConsecutiveFrames) {
    if (!HaveModels())
        GTEST_SKIP() << "no pose models in " << ModelsDir();
    const std::filesystem::path video = PicturesDir() / "vtest.avi";
    if (!std::filesystem::exists(video))
        GTEST_SKIP() << "no vtest.avi in " << PicturesDir();
    testing::VideoFrameReader reader(video);
    engine::Texture frame;
    ASSERT_TRUE(reader.Next(frame));
    // The camera sees part of the square, which a man crosses in about 25 frames.
    const int cropX = 120, cropY = 120, cropW = 320, cropH = 320;
    engine::Texture view = testing::Crop(frame, cropX, cropY, cropW, cropH);
    engine::ManualClock clock;
    auto pose = MakePose("pose_landmark_full.tflite", cropW, cropH, true, &clock);
    auto fresh = MakePose("pose_landmark_full.tflite", cropW, cropH, true, &clock);

    const int frames = 25;
    int checked = 0;
    int detectorRuns = 0;
    int tracked = 0;
    std::optional<Vector2> last;
    int lastFrame = 0;
    float largestStep = 0;
    for (int i = 0; i < frames; ++i) {
        if (i > 0) {
            clock.Advance(1.0 / 10);
            ASSERT_TRUE(reader.Next(frame));
            view = testing::Crop(frame, cropX, cropY, cropW, cropH);
        }
        detectorRuns += pose->NeedsDetectionUpdate() ? 1 : 0;
        const PoseLandmarkDetect::Result* result = pose->Invoke(view);
        if (!result || result->score < 0.5f)
            continue;
        ++tracked;
        const Vector2 hip = MidHip(*result);
        // Per frame since the last tracked one.
        if (last)
            largestStep =
                std::max(largestStep, std::sqrt((hip - *last).SqrMagnitude()) / (i - lastFrame));
        last = hip;
        lastFrame = i;
        if (i % 5 == 0) {
            const std::optional<float> d = NearestDetectedHip(*fresh, view, hip);
            if (d) {
                ++checked;
                // The detector's hip is typically 0.03 off; the other walker is over 0.3 away.
                EXPECT_LT(*d, 0.08f) << "frame " << i;
            }
        }
    }
    std::printf(
        "[ tracking ] vtest.avi: %d of %d frames tracked, %d detector runs, largest mid-hip "
        "step %.4f a frame\n",
        tracked, frames, detectorRuns, largestStep);
    // The detector runs only after a frame with a low landmark score.
    EXPECT_LE(detectorRuns, 1 + (frames - tracked));
    EXPECT_GE(tracked, frames * 9 / 10);
    EXPECT_GE(checked, 3);
    // Walking at 10 frames a second moves the hips 0.02 a frame on average, never a jump.
    EXPECT_LT(largestStep, 0.07f);
}

// A real photograph moved and enlarged a little every frame, as a camera slowly closing in.
engine::Texture Warp(const engine::Texture& picture, float scale, float tx, float ty) {
    engine::Texture out(picture.width, picture.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int sx = static_cast<int>(std::floor((x + 0.5f - tx) / scale));
            const int sy = static_cast<int>(std::floor((y + 0.5f - ty) / scale));
            if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height)
                continue;
            const std::uint8_t* from = picture.Pixel(sx, sy);
            std::copy(from, from + 4, out.Pixel(x, y));
        }
    }
    return out;
}

TEST(RealPictureTracking, FollowsAPictureShiftedAndScaledFrameByFrame) {
    if (!HaveModels())
        GTEST_SKIP() << "no pose models in " << ModelsDir();
    std::optional<engine::Texture> picture = LoadPicture("person.jpg");
    if (!picture)
        GTEST_SKIP() << "no person.jpg in " << PicturesDir();
    const int w = picture->width, h = picture->height;
    // The hip in the unmoved picture, in pixels (top-down).
    const std::optional<Vector2> hip0 = FreshMidHip(*picture);
    ASSERT_TRUE(hip0.has_value());
    const Vector2 hipPixels{hip0->x * w, (1 - hip0->y) * h};

    engine::ManualClock clock;
    auto pose = MakePose("pose_landmark_full.tflite", w, h, true, &clock);
    const int frames = 24;
    int detectorRuns = 0;
    float worstError = 0;
    for (int i = 0; i < frames; ++i) {
        const float scale = 1 + 0.01f * i;
        const float tx = 3.0f * i - hipPixels.x * (scale - 1);
        const float ty = -1.5f * i - hipPixels.y * (scale - 1);
        const engine::Texture frame = Warp(*picture, scale, tx, ty);
        clock.Advance(1.0 / 30);
        detectorRuns += pose->NeedsDetectionUpdate() ? 1 : 0;
        const PoseLandmarkDetect::Result* result = pose->Invoke(frame);
        ASSERT_NE(result, nullptr) << "frame " << i;
        EXPECT_GE(result->score, 0.9f) << "frame " << i;
        // Where the hip went: scaled about the origin, then shifted.
        const Vector2 want{(hipPixels.x * scale + tx) / w, 1 - (hipPixels.y * scale + ty) / h};
        const float error = std::sqrt((MidHip(*result) - want).SqrMagnitude());
        worstError = std::max(worstError, error);
        EXPECT_LT(error, 0.03f) << "frame " << i;
    }
    std::printf(
        "[ tracking ] person.jpg moved: %d detector runs in %d frames, worst hip error %.4f\n",
        detectorRuns, frames, worstError);
    // Tracking, not searching: the detector runs on the first frame only.
    EXPECT_EQ(detectorRuns, 1);
}

}  // namespace
}  // namespace sprout

namespace sprout {
namespace {

std::vector<std::uint8_t> ReadModel(const char* name) {
    std::ifstream in(testing::ModelsDir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two pools of all cores spin against each other between the stages and make a frame many times
// slower; every interpreter a runtime builds (its copies too: one per stage) shares one pool.
TEST(TflitePoseRuntime, TheStagesOfOnePipelineShareOneThreadPool) {
    if (!std::filesystem::exists(testing::ModelsDir() / "pose_detection.tflite"))
        GTEST_SKIP() << "no pose models in " << testing::ModelsDir();
    PoseInterpreterOptions options;
    options.threads = 3;
    PoseRuntime runtime = TflitePoseInterpreter::Runtime(testing::ModelsDir(), options);
    PoseRuntime stageCopy = runtime;
    auto first = runtime.createInterpreter(ReadModel("pose_detection.tflite"), options);
    auto second = stageCopy.createInterpreter(ReadModel("pose_detection.tflite"), options);
    const auto& a = dynamic_cast<TflitePoseInterpreter&>(*first).Runtime().ThreadPoolInUse();
    const auto& b = dynamic_cast<TflitePoseInterpreter&>(*second).Runtime().ThreadPoolInUse();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.Threads(), 3u);

    PoseRuntime other = TflitePoseInterpreter::Runtime(testing::ModelsDir(), options);
    auto third = other.createInterpreter(ReadModel("pose_detection.tflite"), options);
    EXPECT_NE(&dynamic_cast<TflitePoseInterpreter&>(*third).Runtime().ThreadPoolInUse(), &a)
        << "separate pipelines may run at the same time: they keep their own pools";
}

}  // namespace
}  // namespace sprout
