/*
 * Turns the generic settings into the module's typed record, with a fallback for each value.
 * Fallbacks come from the record's own initialisers, except for the folders and the keys, which
 * get theirs here.
 */
#include "src/app/SproutSettings.h"

#include <cstdlib>

namespace sprout {

#ifndef SPROUT_DEFAULT_ASSETS_ROOT
// Applies only when the build defines no root of its own. It is a relative path, so it depends on
// the working directory.
#define SPROUT_DEFAULT_ASSETS_ROOT "assets"
#endif

// A variable that is set but empty counts as unset. With XDG_DATA_HOME empty and HOME=/home/u the
// result is /home/u/.local/share/sprout. The folder is only named here, not created.
std::filesystem::path SproutSettings::DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "sprout";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "sprout";
    return "sprout-data";
}

SproutSettings SproutSettings::From(const engine::Settings& settings) {
    SproutSettings s;
    // Passing the field as its own fallback keeps the default in the header alone.
    s.apiBaseUrl = settings.GetString("apiBaseUrl", s.apiBaseUrl);
    s.dataFolder = settings.GetString("dataFolder", DefaultDataFolder().string());
    s.assetsRoot = settings.GetString("assetsRoot", SPROUT_DEFAULT_ASSETS_ROOT);
    s.isDebug = settings.GetBool("isDebug", s.isDebug);
    s.exitGraceSeconds = settings.GetDouble("exitGraceSeconds", s.exitGraceSeconds);
    s.speechSynthesisUrl = settings.GetString("speechSynthesisUrl", s.speechSynthesisUrl);
    s.speechApiKey = settings.GetString("speechApiKey", "");
    s.speechSecretKey = settings.GetString("speechSecretKey", "");
    s.chatCompletionsUrl = settings.GetString("chatCompletionsUrl", s.chatCompletionsUrl);
    s.chatApiKey = settings.GetString("chatApiKey", "");
    s.webSocketAddress = settings.GetString("webSocketAddress", s.webSocketAddress);
    s.webSocketPort = static_cast<int>(settings.GetInt("webSocketPort", s.webSocketPort));
    return s;
}

}  // namespace sprout
