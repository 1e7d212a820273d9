// The levels' screens in zh, zh-HK and en as a child sees them, with the screen checks of the
// shell (every caption in the font's own glyphs, nothing outside the canvas): the first matrix
// and the first social question's card. Written to SPROUT_SCREENS_DIR/levels/<language>/.
#include "src/ui/levels/level_1_4/UILevel_1_4.h"
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"
#include "src/ui/levels/level_1_6/UILevel_1_6.h"
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"
#include "tests/src/ui/levels/LevelFixture.h"

namespace sprout::test {
namespace {

class LevelScreensTest : public LevelTest, public ::testing::WithParamInterface<Language> {
  protected:
    std::filesystem::path Folder() const {
        return std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / GetParam().voice;
    }
};

TEST_P(LevelScreensTest, TheFirstMatrix) {
    OpenHostLevel(GetParam().host, "rpm");
    auto level = [&] { return app->Panels().GetPanel<UILevel_1_4>(); };
    ASSERT_TRUE(Until([&] { return level() && level()->Normal->Owner().ActiveSelf(); }, 6000));
    ASSERT_TRUE(TapThroughStories());
    ASSERT_TRUE(Until([&] { return !level()->Normal->Loading(); }));
    loop.Steps(5);
    CheckScreen(Folder(), "rpm-item-1");
}

TEST_P(LevelScreensTest, TheFirstSocialQuestion) {
    OpenHostLevel(GetParam().host, "social");
    auto level = [&] { return app->Panels().GetPanel<UILevel_1_6>(); };
    ASSERT_TRUE(Until([&] { return level() && level()->Normal->Owner().ActiveSelf(); }, 6000));
    for (int round = 0; round < 20 && !level()->Normal->Asking(); ++round) {
        TapThroughStories(400);
        Until([&] { return level()->Normal->Asking(); }, 60);
    }
    ASSERT_TRUE(level()->Normal->Asking());
    CheckScreen(Folder(), "social-question-1");
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelScreensTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.voice); });

}  // namespace
}  // namespace sprout::test
