// The installation's settings, read once from engine::Settings (a settings file plus SPROUT_*
// environment variables; see the README). Every default points at this machine. Secrets (keys)
// are masked in every log line by engine::Settings and never written anywhere by the module.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Settings.h"

namespace sprout {

struct SproutSettings {
    std::string apiBaseUrl = "http://127.0.0.1:8080";  // the game server
    std::filesystem::path dataFolder;                  // the saved progress (SQLite file)
    std::filesystem::path assetsRoot;                  // the assets tree
    bool isDebug = false;
    double exitGraceSeconds = 10;  // the runner: how long work may go on after input ended

    // Later services; read here so that every installation value is in one place.
    std::string speechSynthesisUrl = "http://127.0.0.1:8090/text2audio";
    std::string speechApiKey;
    std::string speechSecretKey;
    std::string chatCompletionsUrl = "http://127.0.0.1:8091/v1/chat/completions";
    std::string chatApiKey;
    std::string webSocketAddress = "127.0.0.1";
    int webSocketPort = 8765;

    static SproutSettings From(const engine::Settings& settings);
    // $XDG_DATA_HOME/sprout, else ~/.local/share/sprout, else ./sprout-data.
    static std::filesystem::path DefaultDataFolder();
};

}  // namespace sprout
