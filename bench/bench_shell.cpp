// The shell on the whole module, headless, on the build's real assets tree:
// Both run frames at 60 a second of real time, as a device does.
//   - startdata → home: wall time from the host's "startdata" to the home panel shown (the
//     tables loaded from cold each run, the models, the home template, its pictures, voice and
//     music). Target ≤ 150 ms.
//   - home → map: the first use, tapped through as fast as each screen allows (language, role
//     selection, the map with its six buttons), loading bars included, in game seconds (frames of
//     1/60 s). Target ≤ 3 s of game time. Wall time is reported beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench/ModuleRun.h"
#include "engine/core/TestLoop.h"
#include "engine/host/InMemoryHostBridge.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/UiDriver.h"
#include "src/app/SproutApp.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/config/ConfigManager.h"
#include "src/ui/main/UIMainPanel.h"

namespace {

using namespace sprout;
using Clock = std::chrono::steady_clock;

constexpr const char* kStartData = bench::kStartData;

struct Run : bench::ModuleRun {
    Run() { driver = std::make_unique<engine::ui::UiDriver>(app->Panels().Root()); }
    bool Shown(const char* name) {
        auto* panel = app->Panels().Get(name);
        auto* loading = app->Panels().Get("LoadingPanel");
        return panel && panel->IsShown() && !(loading && loading->IsShown());
    }
    // Frames as a device runs them: 60 a second of real time, a slow frame taking as long as it
    // took, so game time and real time agree (a manual clock stepped flat out would count the
    // frames that spin while files load on the workers as game time).
    template <class Pred>
    void Until(benchmark::State& state, Pred done) {
        constexpr auto kFrame = std::chrono::microseconds(16667);
        auto last = Clock::now();
        for (int frame = 0; frame < 3000 && !done(); ++frame) {
            std::this_thread::sleep_until(last + kFrame);
            const auto now = Clock::now();
            loop.Step(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        if (!done())
            state.SkipWithError("a screen did not open");
    }

    std::unique_ptr<engine::ui::UiDriver> driver;
};

void BM_StartdataToHome(benchmark::State& state) {
    for (auto _ : state) {
        Run run;
        const auto start = Clock::now();
        run.host.Deliver("ReceiveFlutterData", kStartData);
        run.Until(state, [&] { return run.Shown("UIHomePanel"); });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_StartdataToHome)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_HomeToMapFirstUse(benchmark::State& state) {
    double gameSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        Run run;
        run.host.Deliver("ReceiveFlutterData", kStartData);
        run.Until(state, [&] { return run.Shown("UIHomePanel"); });
        const double from = run.loop.loop.Time();
        const auto wall = Clock::now();
        run.driver->Click("Common/UIHomePanel/StartButton");
        run.Until(state, [&] { return run.Shown("UILevelLanguageSettingPanel"); });
        run.driver->Click("Common/UILevelLanguageSettingPanel/StartButton");
        run.Until(state, [&] { return run.Shown("UIRoleSelectionPanel"); });
        // The buttons are bound once the cards are up: the first frame after the bar ends.
        run.Until(state, [] { return true; });
        run.loop.Step();
        run.driver->Click("Common/UIRoleSelectionPanel/StartButton");
        run.Until(state, [&] {
            auto* map = run.app->Panels().GetPanel<UIMainPanel>();
            return run.Shown("UIMainPanel") && map->LevelButtons().size() == 6;
        });
        gameSeconds += run.loop.loop.Time() - from;
        wallSeconds += std::chrono::duration<double>(Clock::now() - wall).count();
    }
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = 1000 * wallSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HomeToMapFirstUse)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
