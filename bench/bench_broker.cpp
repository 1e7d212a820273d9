// Cost of one synchronous publish on the broker, by number of subscribers of the type.
#include <benchmark/benchmark.h>

#include "engine/core/MessageBroker.h"

namespace {

struct Progress {
    float value;
};
struct Other {};

void BM_Publish(benchmark::State& state) {
    engine::MessageBroker broker;
    engine::Lifetime owner;
    float sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        broker.Subscribe<Progress>(owner, [&](const Progress& p) { sum += p.value; });
    }
    // Subscribers of other types must not slow this one down.
    for (int i = 0; i < 16; ++i)
        broker.Subscribe<Other>(owner, [](const Other&) {});
    for (auto _ : state) {
        broker.Publish(Progress{0.5f});
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Publish)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

void BM_SubscribeOnceAndPublish(benchmark::State& state) {
    engine::MessageBroker broker;
    engine::Lifetime owner;
    int calls = 0;
    for (auto _ : state) {
        broker.SubscribeOnce<Progress>(owner, [&](const Progress&) { ++calls; });
        broker.Publish(Progress{1});
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_SubscribeOnceAndPublish);

}  // namespace

BENCHMARK_MAIN();
