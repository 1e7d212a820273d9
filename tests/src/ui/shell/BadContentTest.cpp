// Broken content on the road from home to the map: a missing level picture, a card picture that
// is not a PNG, a voice that is not an MP3, missing map music, and a level button template that
// is not JSON. Every screen still opens, each gap is logged with its address, and the child
// goes on to the map (and, without the button template, back to the host from it).
#include <filesystem>
#include <fstream>

#include "src/ui/main/UIMainPanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLevelPicture = "Assets/ProjectAssets/TexturesAb/关卡背景/关卡3.png";
constexpr const char* kCard = "Assets/ProjectAssets/TexturesAb/角色创建形象图/亚洲男 形象卡小.png";
constexpr const char* kVoice = "Assets/ProjectAssets/Audio/Voice/sc/Home_Greeting.mp3";
constexpr const char* kMusic = "Assets/ProjectAssets/Audio/Music/Map.mp3";
constexpr const char* kButtonTemplate =
    "Assets/ProjectAssets/UI/Art/UIPrefab/UIMainPanel/LevelButton.prefab";

class BadContentTest : public ShellTest {
  protected:
    bool LoggedWith(const std::string& a, const std::string& b) const {
        for (const auto& line : log.Lines())
            if (line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos)
                return true;
        return false;
    }
    void ThroughToTheMap() {
        ToLanguagePanel();
        Click("Common/UILevelLanguageSettingPanel/StartButton");
        ASSERT_TRUE(Until([&] { return Shown("UIRoleSelectionPanel"); })) << "role selection";
        loop.Steps(2);
        Click("Common/UIRoleSelectionPanel/Images/Card0");
        Click("Common/UIRoleSelectionPanel/StartButton");
        ASSERT_TRUE(Until([&] { return Shown("UIMainPanel"); })) << "map";
        loop.Steps(30);
    }
};

TEST_F(BadContentTest, MissingAndCorruptPicturesAndClipsLeaveTheRoadOpen) {
    RebuildOn(LinkedTree({{kLevelPicture, nullptr},
                          {kCard, "not a picture"},
                          {kVoice, "not a sound"},
                          {kMusic, nullptr}}));
    StartRun("hans");
    EXPECT_TRUE(Until([&] { return LoggedWith(kVoice, "not played"); })) << "the greeting's gap";
    ThroughToTheMap();
    EXPECT_EQ(User().SkinId, 0) << "the card without its picture could still be chosen";
    EXPECT_TRUE(LoggedWith(kCard, ""));
    EXPECT_TRUE(LoggedWith(kMusic, ""));
    auto& map = *app->Panels().GetPanel<UIMainPanel>();
    ASSERT_EQ(map.LevelButtons().size(), 6u);
    auto* words = map.LevelButtons()[2];
    EXPECT_TRUE(words->Owner().ActiveSelf()) << "shown by its name";
    EXPECT_TRUE(words->Clickable());
    EXPECT_TRUE(LoggedWith("Level button 3001", kLevelPicture));
}

TEST_F(BadContentTest, WithoutTheLevelButtonTemplateTheMapStillOpensAndLetsTheChildGoBack) {
    RebuildOn(LinkedTree({{kButtonTemplate, "{ not json"}}));
    StartRun("hans");
    ThroughToTheMap();
    EXPECT_TRUE(LoggedWith("no level buttons", "LevelButton.prefab"));
    EXPECT_TRUE(app->Panels().GetPanel<UIMainPanel>()->LevelButtons().empty());
    Click("Common/UIMainPanel/BackAppButton");
    EXPECT_TRUE(Until([&] {
        return std::ranges::find(host.Sent(), std::string(R"({"code":"back","data":""})")) !=
               host.Sent().end();
    }));
}

}  // namespace
}  // namespace sprout::test
