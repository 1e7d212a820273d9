// One whole frame of the pose pipeline, BlazePose::Invoke, on a 1280 x 720 camera frame made from
// a real photograph (person.jpg, scaled to the frame's height and centred): tracking (the
// landmark stage only, as on most frames) and searching (the detector first), on XNNPACK with 1,
// 4 and all threads and on the reference kernels. Median and p90 in milliseconds as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "src/pose/BlazePose.h"
#include "src/pose/TflitePoseInterpreter.h"
#include "tests/src/pose/TestPictures.h"

namespace {

using namespace sprout;

// The photograph scaled (nearest) to 720 rows and centred on a grey 1280 x 720 frame.
engine::Texture CameraFrame(const engine::Texture& picture) {
    engine::Texture frame(1280, 720);
    std::fill(frame.rgba.begin(), frame.rgba.end(), std::uint8_t{128});
    int width = picture.width * frame.height / picture.height;
    int left = (frame.width - width) / 2;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < width && left + x < frame.width; ++x) {
            const std::uint8_t* from =
                picture.Pixel(x * picture.width / width, y * picture.height / frame.height);
            std::copy_n(from, 4, frame.Pixel(left + x, y));
        }
    }
    return frame;
}

// args: backend (0 XNNPACK, 1 reference), threads (0 = all), searching (1: detector every frame)
void BM_BlazePoseInvoke(benchmark::State& state) {
    auto picture = testing::LoadPicture("person.jpg");
    if (!picture) {
        state.SkipWithError("no test pictures in the assets tree");
        return;
    }
    const engine::Texture frame = CameraFrame(*picture);
    PoseInterpreterOptions interpreter;
    interpreter.backend = state.range(0) == 0 ? PoseInterpreterOptions::Backend::Xnnpack
                                              : PoseInterpreterOptions::Backend::Reference;
    interpreter.threads = state.range(1) == 0
                              ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                              : static_cast<int>(state.range(1));
    BlazePose::Options options;
    options.detect.modelPath = "pose_detection.tflite";
    options.landmark.modelPath = "pose_landmark_full.tflite";
    BlazePose pose(options, TflitePoseInterpreter::Runtime(testing::ModelsDir(), interpreter));
    const bool searching = state.range(2) == 1;
    // An empty frame finds nobody and drops tracking, so the next real frame runs the detector.
    engine::Texture empty(frame.width, frame.height);
    std::fill(empty.rgba.begin(), empty.rgba.end(), std::uint8_t{128});
    for (int i = 0; i < 3; ++i)
        pose.Invoke(frame);  // warm-up; tracking is established
    std::vector<double> ms;
    for (auto _ : state) {
        if (searching) {
            state.PauseTiming();
            pose.Invoke(empty);
            state.ResumeTiming();
        }
        auto start = std::chrono::steady_clock::now();
        const auto* result = pose.Invoke(frame);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(result);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    state.SetLabel(std::string("full ") + (state.range(0) == 0 ? "xnnpack " : "reference ") +
                   std::to_string(interpreter.threads) + "t" +
                   (searching ? " searching" : " tracking"));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int searching : {0, 1}) {
        for (int threads : {1, 4, 0})
            b->Args({0, threads, searching});
        b->Args({1, 1, searching});
    }
    b->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_BlazePoseInvoke)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
