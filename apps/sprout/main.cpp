// sprout [--settings FILE]: runs the module headless; the host talks to it over stdin/stdout.
// The settings file is FILE, else $SPROUT_SETTINGS, else none (defaults and SPROUT_* variables).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "apps/sprout/ModuleHost.h"
#include "apps/sprout/Runner.h"
#include "engine/core/Log.h"
#include "src/app/SproutSettings.h"

int main(int argc, char** argv) {
    // stdin is read a buffer at a time, not a character per C stdio call; nothing here mixes
    // C stdio with the C++ streams on stdin or stdout.
    std::ios::sync_with_stdio(false);
    std::filesystem::path settingsFile;
    if (const char* env = std::getenv("SPROUT_SETTINGS"))
        settingsFile = env;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else if (arg.starts_with("--settings=")) {
            settingsFile = arg.substr(sizeof("--settings=") - 1);
        } else {
            std::cerr << "usage: sprout [--settings FILE]\n";
            return arg == "--help" ? 0 : 2;
        }
    }
    try {
        auto settings = engine::Settings::Load(settingsFile);
        auto sproutSettings = sprout::SproutSettings::From(settings);
        sprout::Runner runner(std::move(settings), engine::StdioHostBridge::StandardInput(),
                              std::cout);
        sprout::ModuleHost module(runner, sprout::SproutApp::OptionsFrom(sproutSettings));
        auto& loop = runner.Loop();
        runner.SetBusyCheck([&loop] { return loop.LiveRoutineCount() > 0; },
                            sproutSettings.exitGraceSeconds);
        return runner.Run();
    } catch (const std::exception& e) {
        engine::log::Error("{}", e.what());
        return 2;
    }
}
