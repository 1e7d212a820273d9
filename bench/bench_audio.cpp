// The mixer's audio callback: time to render one 1024-frame buffer (21.3 ms of sound at 48 kHz)
// with 32 playing sources, with and without main-thread changes between callbacks, and with
// pushed streams; and the heap allocations made inside the callback (operator new is counted by
// sprout_allocation_counter), which must stay 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/audio/AudioStream.h"
#include "engine/media/audio/Mixer.h"
#include "engine/media/audio/Source.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace {

using namespace engine::audio;
using sprout::testing::AllocationCounter;

constexpr int kBuffer = 1024;

std::shared_ptr<engine::AudioClip> Sine(int rate, int channels, int frames, double frequency) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->frequency = rate;
    clip->channels = channels;
    clip->samples.resize(static_cast<std::size_t>(frames) * channels);
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            clip->samples[n * channels + c] =
                0.02f * static_cast<float>(std::sin(6.283185307 * frequency * n / rate));
    return clip;
}

// 32 looping sources over the three channels: half mono, half stereo, some converted from
// 44.1 kHz when they were set.
struct Scene {
    explicit Scene(int count) : mixer(Mixer::Create({})) {
        for (int i = 0; i < count; ++i) {
            auto clip =
                Sine(i % 4 == 0 ? 44100 : 48000, i % 2 ? 2 : 1, 48000 + i * 97, 200 + 30 * i);
            auto source = std::make_unique<Source>(mixer, static_cast<Channel>(i % 3));
            source->SetClip(clip);
            source->SetLoop(true);
            source->SetVolume(0.5f + 0.01f * i);
            source->Play();
            sources.push_back(std::move(source));
        }
        out.resize(kBuffer * 2);
        Render();  // takes the set-up commands
        mixer->Update();
    }
    void Render() {
        const std::uint64_t before = AllocationCounter::Total();
        mixer->Render(out.data(), kBuffer);
        allocations += AllocationCounter::Total() - before;
        benchmark::DoNotOptimize(out.data());
    }

    std::shared_ptr<Mixer> mixer;
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<float> out;
    std::uint64_t allocations = 0;
};

void Report(benchmark::State& state, const Scene& scene) {
    state.counters["allocs/callback"] =
        benchmark::Counter(static_cast<double>(scene.allocations) / state.iterations());
    // Buffers rendered per second of one core: how many times faster than real time.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBuffer / 48000.0, benchmark::Counter::kIsRate);
}

void BM_Callback(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.Render();
    Report(state, scene);
}
BENCHMARK(BM_Callback)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A frame's worth of changes between callbacks: volumes, a pause and resume, a channel volume,
// so the callback also takes and applies commands. Only the callback is timed.
void BM_CallbackWithChanges(benchmark::State& state) {
    Scene scene(32);
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            scene.sources[(tick + i) % 32]->SetVolume(0.3f + 0.1f * (tick % 5));
        // One source paused for a frame, then resumed: the number playing stays about 32.
        auto& toggled = *scene.sources[(tick / 2) % 32];
        toggled.IsPaused() ? toggled.Resume() : toggled.Pause();
        scene.mixer->SetChannelVolume(Channel::Music, 0.5f + 0.05f * (tick % 10));
        scene.mixer->Update();
        ++tick;
        state.ResumeTiming();
        scene.Render();
    }
    Report(state, scene);
}
BENCHMARK(BM_CallbackWithChanges)->Unit(benchmark::kMicrosecond);

// 32 sources and two pushed streams (a video's track at 44.1 kHz and one at the mixer's rate),
// refilled between callbacks.
void BM_CallbackWithStreams(benchmark::State& state) {
    Scene scene(32);
    auto video = scene.mixer->OpenStream(Channel::Voice, 44100, 2);
    auto native = scene.mixer->OpenStream(Channel::Music, 48000, 2);
    auto pcm = Sine(48000, 2, 4096, 440);
    for (auto _ : state) {
        state.PauseTiming();
        while (video->BufferedFrames() < 4096)
            video->Push(pcm->samples.data(), 1024);
        while (native->BufferedFrames() < 4096)
            native->Push(pcm->samples.data(), 1024);
        state.ResumeTiming();
        scene.Render();
    }
    Report(state, scene);
}
BENCHMARK(BM_CallbackWithStreams)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
