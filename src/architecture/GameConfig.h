// The few process-wide values of the module. Plain static fields, main thread only, like the rest
// of the module's state. Tests that change them call ResetForTests() to restore the initial values.
#pragma once

#include <optional>
#include <string>

#include "src/architecture/GameLanguage.h"

namespace sprout {

struct GameConfig {
    // Language of texts, voices and speech recognition; set at test-run start.
    static inline ::sprout::GameLanguage GameLanguage = ::sprout::GameLanguage::ZH;
    static inline bool IsDebug = false;
    // The host's level code for this test run; null (never set) or empty means free mode.
    static inline std::optional<std::string> NowLevelCode;
    // Prefix of game-server requests. The start-up code replaces it from the settings; the
    // default points at loopback so that nothing leaves the machine unless configured.
    static constexpr const char* kDefaultApiBaseUrl = "http://127.0.0.1:8080";
    static inline std::string ApiBaseUrl = kDefaultApiBaseUrl;

    static void ResetForTests();
};

}  // namespace sprout
