/*
 * Checks that the static game settings return to their starting values on reset and that the
 * language numbers stay fixed.
 */
#include "src/architecture/GameConfig.h"

#include <gtest/gtest.h>

namespace sprout {
namespace {

// Static values outlive a test, so without the reset they would leak into later ones.
TEST(GameConfigTest, ResetRestoresInitialValues) {
    GameConfig::GameLanguage = GameLanguage::EN;
    GameConfig::IsDebug = true;
    GameConfig::NowLevelCode = "rpm";
    GameConfig::ApiBaseUrl = "http://example.invalid";

    GameConfig::ResetForTests();

    EXPECT_EQ(GameConfig::GameLanguage, GameLanguage::ZH);
    EXPECT_FALSE(GameConfig::IsDebug);
    EXPECT_FALSE(GameConfig::NowLevelCode.has_value());
    EXPECT_EQ(GameConfig::ApiBaseUrl, "http://127.0.0.1:8080");
}

// Renumbering a language would change the meaning of values already stored.
TEST(GameConfigTest, LanguageValuesAreTheStoredIntegers) {
    EXPECT_EQ(static_cast<int>(GameLanguage::ZH), 0);
    EXPECT_EQ(static_cast<int>(GameLanguage::ZH_HK), 1);
    EXPECT_EQ(static_cast<int>(GameLanguage::EN), 2);
}

}  // namespace
}  // namespace sprout
