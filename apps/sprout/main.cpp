// sprout [--settings FILE] [--headless] [--screenshots DIR] [--input-script FILE]: runs the
// module; the host talks to it
// over stdin/stdout. The settings file is FILE, else $SPROUT_SETTINGS, else none (defaults and
// SPROUT_* variables). With a display it opens a window (closing it quits, as the host's "quit"
// does), headless otherwise or with --headless. --screenshots DIR writes a PNG of the screen
// whenever a panel finishes opening and when the host calls "TakeScreenshot" (the text names it).
// --input-script FILE is a testing aid: a child's taps from a file (apps/sprout/InputScript.h).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "apps/sprout/Display.h"
#include "apps/sprout/InputScript.h"
#include "apps/sprout/ModuleHost.h"
#include "apps/sprout/ModuleView.h"
#include "apps/sprout/Runner.h"
#include "engine/core/Log.h"
#include "engine/media/audio/MicrophoneFactory.h"
#include "src/app/SproutSettings.h"

namespace {

constexpr const char* kUsage =
    "usage: sprout [--settings FILE] [--headless] [--screenshots DIR] [--input-script FILE]\n";

// The value of "--name VALUE" or "--name=VALUE" at argv[i] (i moves past VALUE), or null.
const char* Value(std::string_view name, int argc, char** argv, int& i) {
    std::string_view arg = argv[i];
    if (arg == name && i + 1 < argc)
        return argv[++i];
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return argv[i] + name.size() + 1;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // stdin is read a buffer at a time, not a character per C stdio call; nothing here mixes
    // C stdio with the C++ streams on stdin or stdout.
    std::ios::sync_with_stdio(false);
    std::filesystem::path settingsFile;
    sprout::Display::Options display;
    std::filesystem::path scriptFile;
    if (const char* env = std::getenv("SPROUT_SETTINGS"))
        settingsFile = env;
    for (int i = 1; i < argc; ++i) {
        if (const char* file = Value("--settings", argc, argv, i)) {
            settingsFile = file;
        } else if (const char* folder = Value("--screenshots", argc, argv, i)) {
            display.screenshotFolder = folder;
        } else if (const char* script = Value("--input-script", argc, argv, i)) {
            scriptFile = script;
        } else if (std::string_view(argv[i]) == "--headless") {
            display.headless = true;
        } else {
            std::cerr << kUsage;
            return std::string_view(argv[i]) == "--help" ? 0 : 2;
        }
    }
    try {
        std::optional<sprout::InputScript> script;
        if (!scriptFile.empty()) {
            std::string error;
            script = sprout::InputScript::Load(scriptFile, error);
            if (!script) {
                std::cerr << error << "\n";
                return 2;
            }
        }
        auto settings = engine::Settings::Load(settingsFile);
        auto sproutSettings = sprout::SproutSettings::From(settings);
        display.renderer.font.file =
            settings.GetString("fontFile", engine::render::kDefaultFontFile);
        sprout::Runner runner(std::move(settings), engine::StdioHostBridge::StandardInput(),
                              std::cout);
        // Closing the window quits as the host's "quit" does.
        sprout::Display screen(std::move(display), [&runner] { runner.RequestStop(); });
        auto options = sprout::SproutApp::OptionsFrom(sproutSettings);
        // The sound card when there is one (audioDevice "sdl"), else the null device.
        options.audio = engine::audio::AudioOutput::Open(runner.Settings(), runner.Loop());
        // The device's microphone, or the file microphoneWavFile names.
        options.microphone = engine::audio::OpenMicrophone(runner.Settings(), runner.Loop());
        sprout::ModuleHost host(runner, std::move(options),
                                [&screen, &script](sprout::SproutApp& app) {
                                    return std::make_unique<sprout::ModuleView>(
                                        screen, app, script ? &*script : nullptr);
                                });
        if (screen.TakesScreenshots()) {
            runner.Bridge().RegisterReceiver("TakeScreenshot", [&screen](std::string_view name) {
                screen.TakeScreenshot(name);
            });
        }
        runner.SetFrameHooks([&screen] { screen.BeforeFrame(); },
                             [&screen] { screen.AfterFrame(); });
        auto& loop = runner.Loop();
        runner.SetBusyCheck([&loop] { return loop.LiveRoutineCount() > 0; },
                            sproutSettings.exitGraceSeconds);
        return runner.Run();
    } catch (const std::exception& e) {
        engine::log::Error("{}", e.what());
        return 2;
    }
}
