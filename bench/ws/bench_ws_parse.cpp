// Main-thread cost of one feed message: a JSON array holding one 33-keypoint pose. Parsing alone
// (ParsePossArray), and the whole receive operation of the pose array receiver (parse, check,
// move 33 + 33 markers, hand over) where that receiver is built.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/ws/BenchPose.h"
#include "src/pose/PossJson.h"

#if SPROUT_BENCH_WS_FEED
#include "engine/ui/Node.h"
#include "src/feed/LumoWebSocketEvent.h"
#endif

namespace {

void BM_ParsePossArray(benchmark::State& state) {
    const std::string message = wsbench::BenchPoseMessage();
    for (auto _ : state) {
        auto poses = sprout::ParsePossArray(message);
        benchmark::DoNotOptimize(poses.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
    state.counters["message_bytes"] = static_cast<double>(message.size());
}
BENCHMARK(BM_ParsePossArray);

#if SPROUT_BENCH_WS_FEED
void BM_ReceiveCameraData(benchmark::State& state) {
    const std::string message = wsbench::BenchPoseMessage();
    auto canvas = std::make_unique<engine::ui::Node>("Canvas");
    auto& pointTemplate = canvas->AddChild("Point");
    auto& pointParent = canvas->AddChild("Points");
    auto& point3dTemplate = canvas->AddChild("Point3d");
    auto& point3dParent = canvas->AddChild("Points3d");
    std::size_t handedOver = 0;
    sprout::LumoWebSocketEvent receiver(
        {pointTemplate, pointParent, point3dTemplate, point3dParent},
        [&handedOver](std::vector<sprout::Poss> poses) { handedOver += poses.size(); });
    receiver.Start();
    receiver.SetCameraSize(960, 540, 0.75f);
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver.ReceiveCameraData(message));
    if (handedOver != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a message was refused");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ReceiveCameraData);
#endif

}  // namespace

BENCHMARK_MAIN();
