/*
 * Puts the four mutable process-wide values back to their initial state.
 */
#include "src/architecture/GameConfig.h"

namespace sprout {

void GameConfig::ResetForTests() {
    // Fully qualified because the member of the same name hides the enum.
    GameLanguage = ::sprout::GameLanguage::ZH;
    IsDebug = false;
    NowLevelCode.reset();
    ApiBaseUrl = kDefaultApiBaseUrl;
}

}  // namespace sprout
