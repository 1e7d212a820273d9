// Per-frame cost of the pose pipeline's stages on the CPU: the texture-to-tensor conversion
// (detector and landmark inputs from a 1280 x 720 camera frame), the detector (convert, invoke,
// decode), the landmark stage (crop, invoke, decode, filters) with and without the person mask,
// each stage on its own. Times depend on the frame's size, not its
// content, so the frame is a fixed pattern; the models come from the assets tree.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "src/pose/PoseDetect.h"
#include "src/pose/PoseLandmarkDetect.h"
#include "src/pose/TextureToTensor.h"
#include "src/pose/TflitePoseInterpreter.h"

namespace {

using namespace sprout;

engine::Texture CameraFrame() {
    engine::Texture frame(1280, 720);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            std::uint8_t* p = frame.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / frame.width);
            p[1] = static_cast<std::uint8_t>(y * 255 / frame.height);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            p[3] = 255;
        }
    }
    return frame;
}

PoseRuntime Runtime() {
    PoseInterpreterOptions options;
    options.threads = 4;
    return TflitePoseInterpreter::Runtime(SPROUT_MODELS_DIR, options);
}

bool HaveModels(benchmark::State& state) {
    if (std::filesystem::exists(std::filesystem::path(SPROUT_MODELS_DIR) /
                                "pose_landmark_full.tflite"))
        return true;
    state.SkipWithError("no pose models in the assets tree");
    return false;
}

// A standing body in the middle of the frame (detector keypoints, top-down).
PoseDetect::Result StandingPose() {
    PoseDetect::Result pose;
    pose.score = 0.9f;
    pose.keypointCount = 2;
    pose.keypoints[0] = {0.5f, 0.6f};
    pose.keypoints[1] = {0.5f, 0.25f};
    return pose;
}

// arg: input side (224 detector, 256 landmark model)
void BM_TextureToTensor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const engine::Texture frame = CameraFrame();
    TextureToTensor converter({side, side, 3, 0, 1});
    std::vector<float> tensor(converter.TensorLength());
    const Matrix4x4 matrix = converter.GetAspectScaledMatrix(frame, AspectMode::Fit);
    for (auto _ : state) {
        converter.Transform(frame, matrix, tensor);
        benchmark::DoNotOptimize(tensor.data());
    }
}
BENCHMARK(BM_TextureToTensor)->Arg(224)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_PoseDetect(benchmark::State& state) {
    if (!HaveModels(state))
        return;
    PoseDetect::Options options;
    options.modelPath = "pose_detection.tflite";
    PoseDetect detect(options, Runtime());
    const engine::Texture frame = CameraFrame();
    for (auto _ : state) {
        detect.Run(frame);
        benchmark::DoNotOptimize(detect.GetResults());
    }
}
BENCHMARK(BM_PoseDetect)->Unit(benchmark::kMillisecond);

// args: landmark model (0 lite, 1 full, 2 heavy), person mask on (1) or off (0)
void BM_PoseLandmarkDetect(benchmark::State& state) {
    if (!HaveModels(state))
        return;
    const char* const models[] = {"pose_landmark_lite.tflite", "pose_landmark_full.tflite",
                                  "pose_landmark_heavy.tflite"};
    PoseLandmarkDetect::Options options;
    options.modelPath = models[state.range(0)];
    options.enableSegmentation = state.range(1) != 0;
    PoseLandmarkDetect landmark(options, Runtime());
    landmark.SetPose(StandingPose());
    const engine::Texture frame = CameraFrame();
    for (auto _ : state) {
        landmark.Run(frame);
        benchmark::DoNotOptimize(landmark.GetResult().score);
    }
}
BENCHMARK(BM_PoseLandmarkDetect)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
