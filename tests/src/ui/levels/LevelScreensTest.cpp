// The levels' screens in zh, zh-HK and en as a child sees them, with the screen checks of the
// shell (every caption in the font's own glyphs, nothing outside the canvas): the first matrix,
// the first social question's card and an end screen, each language with another look of the
// child. Written to SPROUT_SCREENS_DIR/levels/<language>/.
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/ui/levels/level_1_4/UILevel_1_4.h"
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"
#include "src/ui/levels/level_1_6/UILevel_1_6.h"
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"
#include "tests/src/ui/levels/LevelFixture.h"

namespace sprout::test {
namespace {

// The child's look differs by language, so the shots show the level draws the child's own.
struct LevelLanguage {
    Language language;
    PlayerSexType sex;
    int skin;
};

class LevelScreensTest : public LevelTest, public ::testing::WithParamInterface<LevelLanguage> {
  protected:
    std::filesystem::path Folder() const {
        return std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / GetParam().language.voice;
    }
    void Open(const std::string& nowcode) {
        OpenHostLevel(GetParam().language.host, nowcode, GetParam().sex, GetParam().skin);
    }
};

TEST_P(LevelScreensTest, TheFirstMatrix) {
    Open("rpm");
    auto level = [&] { return app->Panels().GetPanel<UILevel_1_4>(); };
    ASSERT_TRUE(Until([&] { return level() && level()->Normal->Owner().ActiveSelf(); }, 6000));
    ASSERT_TRUE(TapThroughStories());
    ASSERT_TRUE(Until([&] { return !level()->Normal->Loading(); }));
    loop.Steps(5);
    CheckScreen(Folder(), "rpm-item-1");
}

TEST_P(LevelScreensTest, TheFirstSocialQuestion) {
    Open("social");
    auto level = [&] { return app->Panels().GetPanel<UILevel_1_6>(); };
    ASSERT_TRUE(Until([&] { return level() && level()->Normal->Owner().ActiveSelf(); }, 6000));
    for (int round = 0; round < 20 && !level()->Normal->Asking(); ++round) {
        TapThroughStories(400);
        Until([&] { return level()->Normal->Asking(); }, 60);
    }
    ASSERT_TRUE(level()->Normal->Asking());
    CheckScreen(Folder(), "social-question-1");
}

TEST_P(LevelScreensTest, TheEndScreen) {
    // An ended record: the end screen comes straight after loading.
    StartRun(GetParam().language.host, "social");
    auto& data = OrrinArchitecture::Get<ILevel_1_6_Model>().LevelData();
    data.IsEnd = true;
    data.NowIdx = 7;
    data.TopicScore = std::map<int, int>{{0, 3}, {1, 3}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {6, 1}};
    Topics topics;
    topics.scaleCode = "social";
    topics.score = 17;
    topics.questions = std::vector<Questions>(7);
    data.SocializeTopics = topics;
    HomeToMapStart(GetParam().skin);
    auto level = [&] { return app->Panels().GetPanel<UILevel_1_6>(); };
    ASSERT_TRUE(
        Until([&] { return level() && level()->Skeleton().End->Owner().ActiveSelf(); }, 6000));
    loop.Steps(5);
    CheckScreen(Folder(), "social-end");
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelScreensTest,
                         ::testing::Values(LevelLanguage{kLanguages[0], PlayerSexType::Male, 1},
                                           LevelLanguage{kLanguages[1], PlayerSexType::Female, 2},
                                           LevelLanguage{kLanguages[2], PlayerSexType::Female, 1}),
                         [](const auto& info) { return std::string(info.param.language.voice); });

}  // namespace
}  // namespace sprout::test
