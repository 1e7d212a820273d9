// Which value range each model was trained on, measured on the real photographs and video frames.
// Each picture is first tracked by the pipeline until its landmarks settle; then
// - the detector is run with the picture sampled into [-1, 1] and into [0, 1], and the mid-hip
//   keypoint of its best candidate is compared with the landmarks' mid-hip: with the right range
//   the two agree closely (measured: mean distance 0.032 with [-1, 1], 0.104 with [0, 1], better
//   on every picture; the best scores alone do not separate the ranges);
// - the landmark model is run on the pipeline's crop in both ranges: the right range gives the
//   higher pose score (measured: mean 0.985 with [0, 1], 0.933 with [-1, 1]).
// So the detector takes [-1, 1] and the landmark model [0, 1] (PoseDetect::InputValueMin, ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "src/pose/BlazePose.h"
#include "src/pose/SsdAnchorsCalculator.h"
#include "src/pose/TflitePoseInterpreter.h"
#include "tests/src/pose/TestPictures.h"
#include "tests/src/pose/VideoFrameReader.h"

namespace sprout {
namespace {

using testing::LoadPicture;
using testing::ModelsDir;

struct Range {
    float min, max;
};
constexpr Range kMinusOneOne{-1, 1};
constexpr Range kZeroOne{0, 1};

std::unique_ptr<PoseInterpreter> Build(const std::string& model) {
    auto interpreter = TflitePoseInterpreter::Factory()(
        InferenceTask::ReadModelFile(ModelsDir(), model), PoseInterpreterOptions{});
    interpreter->AllocateTensors();
    return interpreter;
}

// The detector's mid-hip keypoint of its best candidate, in its input (top-down).
Vector2 DetectedHip(PoseInterpreter& detector, const std::vector<SsdAnchor>& anchors,
                    const engine::Texture& picture, Range range) {
    TextureToTensor converter({224, 224, 3, range.min, range.max});
    converter.Transform(picture, converter.GetAspectScaledMatrix(picture, AspectMode::Fit),
                        detector.InputData(0));
    detector.Invoke();
    const auto scores = detector.OutputData(1);
    const auto best = std::max_element(scores.begin(), scores.end()) - scores.begin();
    const float* r = detector.OutputData(0).data() + best * 12;
    return {r[4] / 224 + anchors[best].x, r[5] / 224 + anchors[best].y};
}

float LandmarkScore(PoseInterpreter& landmark, const engine::Texture& picture,
                    const Matrix4x4& sampling, Range range) {
    TextureToTensor converter({256, 256, 3, range.min, range.max});
    converter.Transform(picture, sampling, landmark.InputData(0));
    landmark.Invoke();
    return landmark.OutputData(1)[0];
}

std::vector<std::pair<std::string, engine::Texture>> Pictures() {
    std::vector<std::pair<std::string, engine::Texture>> pictures;
    for (const char* name : {"person.jpg", "basketball1.png", "2008_004176.jpg"}) {
        if (auto picture = LoadPicture(name))
            pictures.emplace_back(name, std::move(*picture));
    }
    const auto video = testing::PicturesDir() / "vtest.avi";
    if (std::filesystem::exists(video)) {
        testing::VideoFrameReader reader(video);
        engine::Texture frame;
        for (int i = 0; i < 200 && reader.Next(frame); ++i) {
            if (i % 20 == 0)
                pictures.emplace_back("vtest.avi frame " + std::to_string(i),
                                      testing::Crop(frame, 200, 130, 320, 320));
        }
    }
    return pictures;
}

TEST(PoseInputRange, MeasuredOnRealPictures) {
    if (!std::filesystem::exists(ModelsDir() / "pose_detection.tflite") ||
        !std::filesystem::exists(ModelsDir() / "pose_landmark_full.tflite"))
        GTEST_SKIP() << "no models in " << ModelsDir();
    const auto pictures = Pictures();
    if (pictures.empty())
        GTEST_SKIP() << "no pictures in " << testing::PicturesDir();

    auto detector = Build("pose_detection.tflite");
    auto landmark = Build("pose_landmark_full.tflite");
    SsdAnchorsCalculator::Options anchorOptions;
    anchorOptions.inputSizeWidth = anchorOptions.inputSizeHeight = 224;
    anchorOptions.minScale = 0.1484375f;
    anchorOptions.maxScale = 0.75f;
    anchorOptions.numLayers = 5;
    anchorOptions.strides = {8, 16, 32, 32, 32};
    anchorOptions.aspectRatios = {1.0f};
    anchorOptions.fixedAnchorSize = true;
    const std::vector<SsdAnchor> anchors = SsdAnchorsCalculator::Generate(anchorOptions);

    double hipError[2] = {0, 0};
    double landmarkScore[2] = {0, 0};
    int measured = 0;
    for (const auto& [name, picture] : pictures) {
        BlazePose::Options options;
        options.detect.modelPath = "pose_detection.tflite";
        options.landmark.modelPath = "pose_landmark_full.tflite";
        options.landmark.useFilter = false;
        BlazePose pose(options, TflitePoseInterpreter::Runtime(ModelsDir()));
        for (int i = 0; i < 4; ++i)
            pose.Invoke(picture);
        if (!pose.PoseResult() || pose.LandmarkResult()->score < 0.5f)
            continue;  // nobody tracked in this one
        ++measured;
        const Vector2 settledHip = pose.PoseResult()->keypoints[0];
        const Matrix4x4 sampling =
            pose.Landmark().CameraTrimMatrix() * *pose.Landmark().CropMatrix().Inverse();
        std::printf("[ range    ] %-22s", name.c_str());
        for (int k = 0; k < 2; ++k) {
            const Range range = k == 0 ? kMinusOneOne : kZeroOne;
            const Vector2 hip = DetectedHip(*detector, anchors, picture, range);
            const float error = std::sqrt((hip - settledHip).SqrMagnitude());
            const float score = LandmarkScore(*landmark, picture, sampling, range);
            hipError[k] += error;
            landmarkScore[k] += score;
            std::printf(" [%g, 1]: detector hip off by %.4f, landmark score %.4f", range.min, error,
                        score);
        }
        std::printf("\n");
    }
    ASSERT_GE(measured, 3);
    std::printf(
        "[ range    ] mean hip error [-1, 1] %.4f, [0, 1] %.4f; mean landmark score "
        "[-1, 1] %.4f, [0, 1] %.4f (%d pictures)\n",
        hipError[0] / measured, hipError[1] / measured, landmarkScore[0] / measured,
        landmarkScore[1] / measured, measured);
    EXPECT_LT(hipError[0], hipError[1]) << "the detector's range";
    EXPECT_GT(landmarkScore[1], landmarkScore[0]) << "the landmark model's range";
    EXPECT_EQ(PoseDetect::InputValueMin, kMinusOneOne.min);
    EXPECT_EQ(PoseLandmarkDetect::InputValueMin, kZeroOne.min);
}

}  // namespace
}  // namespace sprout
