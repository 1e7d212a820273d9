// The story panels on the whole module, headless, on the build's real assets tree:
//   - open dialogue: wall time from asking for a dialogue (group 1001: three character pictures
//     and a background) to its first line shown, the panel's template and pictures already read
//     once (the files in the page cache; the pictures are decoded again, as each opening does).
//     Target ≤ 100 ms.
//   - typewriter: heap allocations per character typed (operator new counted on the main
//     thread while the frames type a 400-character line). Target 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench/ModuleRun.h"
#include "engine/core/TestLoop.h"
#include "engine/ui/Node.h"
#include "engine/ui/Text.h"
#include "src/ui/main/StoryPanels.h"
#include "src/ui/story/Typewriter.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace {

using namespace sprout;
using Clock = std::chrono::steady_clock;

struct Run : bench::ModuleRun {
    Run() {
        host.Deliver("ReceiveFlutterData", bench::kStartData);
        Until([&] { return app->Panels().Get("UIHomePanel") != nullptr; });
    }
    // Frames flat out, yielding to the workers between them.
    template <class Pred>
    bool Until(Pred done) {
        for (int frame = 0; frame < 20000 && !done(); ++frame) {
            loop.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return done();
    }
    UIDialoguePanel* Dialogue() { return app->Panels().GetPanel<UIDialoguePanel>(); }
};

void BM_OpenDialogueWithThreePicturesAndABackground(benchmark::State& state) {
    Run run;
    engine::Lifetime host;
    const auto open = [&] {
        StoryPanels::OpenDialogue(host, 1001, {});
        return run.Until([&] { return run.Dialogue() && run.Dialogue()->Ready(); });
    };
    if (!open()) {  // the first opening reads the files
        state.SkipWithError("the dialogue did not open");
        return;
    }
    for (auto _ : state) {
        run.app->Panels().ClosePanel<UIDialoguePanel>();
        run.loop.Step();
        const auto start = Clock::now();
        if (!open()) {
            state.SkipWithError("the dialogue did not open");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_OpenDialogueWithThreePicturesAndABackground)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();

void BM_TypewriterAllocationsPerCharacter(benchmark::State& state) {
    engine::TestLoop loop;
    engine::ui::Node node("Line");
    auto& text = node.AddComponent<engine::ui::Text>();
    text.SetValue(std::string(400, 'a'));
    Typewriter typewriter;
    std::uint64_t typing = 0;
    std::uint64_t idle = 0;
    int frames = 0;
    int characters = 0;
    for (auto _ : state) {
        bool done = false;
        typewriter.Start(text, 0.01, [&] { done = true; });
        loop.Step(0.01);
        {
            const sprout::testing::AllocationCounter counter;
            while (!done) {
                loop.Step(0.01);
                ++frames;
            }
            typing += counter.Count();
        }
        characters += text.CharacterCount();
        // The same frames without typing: what the loop itself allocates.
        const sprout::testing::AllocationCounter counter;
        for (int frame = 0; frame < frames; ++frame)
            loop.Step(0.01);
        idle += counter.Count();
        frames = 0;
    }
    state.counters["allocs_per_char"] =
        static_cast<double>(typing - std::min(typing, idle)) / static_cast<double>(characters);
    state.counters["loop_allocs_per_frame"] =
        static_cast<double>(idle) / static_cast<double>(characters);
}
BENCHMARK(BM_TypewriterAllocationsPerCharacter)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
