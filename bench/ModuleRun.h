// The whole module for a benchmark, headless, on the build's real assets tree: a manual-clock
// loop, an in-memory host and store, the log kept quiet. The benches step its frames themselves.
#pragma once

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "engine/host/InMemoryHostBridge.h"
#include "engine/store/MemoryStore.h"
#include "src/app/SproutApp.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/config/ConfigManager.h"

namespace sprout::bench {

inline constexpr const char* kStartData =
    R"({"code":"startdata","data":{"id":"b1","sex":2,"birthday":"2020-1-1","lang":"hans"}})";

struct ModuleRun {
    ModuleRun() {
        GameConfig::ResetForTests();
        ConfigManager::ResetForTests();
        SproutApp::Options options;
        options.assetsRoot = SPROUT_ASSETS_DIR;
        options.store = std::make_unique<engine::MemoryStore>();
        app = std::make_unique<SproutApp>(loop.loop, host, std::move(options));
        app->Start();
    }
    ~ModuleRun() {
        app.reset();
        OrrinArchitecture::Reset();
    }
    ModuleRun(const ModuleRun&) = delete;
    ModuleRun& operator=(const ModuleRun&) = delete;

    engine::log::ScopedLogCapture quiet;
    engine::TestLoop loop;
    engine::InMemoryHostBridge host;
    std::unique_ptr<SproutApp> app;
};

}  // namespace sprout::bench
