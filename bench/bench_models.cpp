// Per-invoke latency of the pose models on Sprout's runtime: detector and the three landmark
// models, on XNNPACK with 1, 4 and all threads and on the reference kernels. Each benchmark runs
// a fixed number of invokes after warm-up and reports the median and p90 in milliseconds as
// counters (bench/pose-side-by-side compares them with the LiteRT.js peer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tflite/Interpreter.h"

namespace {

const char* const kModels[] = {"pose_detection", "pose_landmark_lite", "pose_landmark_full",
                               "pose_landmark_heavy"};

int AllThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ReportLatency(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
}

// args: model index, backend (0 XNNPACK subgraphs, 1 reference, 2 XNNPACK one operator per
// model operator), threads (0 = all)
void BM_Model(benchmark::State& state) {
    std::string name = kModels[state.range(0)];
    tflite::InterpreterOptions options;
    options.backend = state.range(1) == 1 ? tflite::Backend::Reference : tflite::Backend::Xnnpack;
    options.xnnpackSubgraphs = state.range(1) == 0;
    options.numThreads = state.range(2) == 0 ? AllThreads() : static_cast<int>(state.range(2));
    auto path = std::filesystem::path(SPROUT_MODELS_DIR) / (name + ".tflite");
    auto created = tflite::Interpreter::CreateFromFile(path, options);
    if (!created.IsOk()) {
        state.SkipWithError(created.GetStatus().Message().c_str());
        return;
    }
    auto& interpreter = **created;
    if (auto status = interpreter.AllocateTensors(); !status.IsOk()) {
        state.SkipWithError(status.Message().c_str());
        return;
    }
    std::fill_n(interpreter.InputData(0), interpreter.InputElementCount(0), 0.5f);
    for (int i = 0; i < 5; ++i)
        (void)interpreter.Invoke();  // warm-up
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto status = interpreter.Invoke();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!status.IsOk())
            state.SkipWithError(status.Message().c_str());
    }
    ReportLatency(state, ms);
    const char* const kinds[] = {" xnnpack ", " reference ", " xnnpack-per-op "};
    state.SetLabel(name + kinds[state.range(1)] + std::to_string(options.numThreads) + "t");
}

void ModelArgs(benchmark::internal::Benchmark* b) {
    for (int model = 0; model < 4; ++model) {
        for (int threads : {1, 4, 0}) {
            b->Args({model, 0, threads});
            b->Args({model, 2, threads});
        }
        b->Args({model, 1, 1});  // the reference kernels run on one thread
    }
    b->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Model)->Apply(ModelArgs);

}  // namespace

BENCHMARK_MAIN();
