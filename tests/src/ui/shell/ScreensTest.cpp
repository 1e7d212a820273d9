// Every screen of the shell in zh, zh-HK and en, as a child sees it: each caption is drawn with
// the font's own glyphs (no missing-glyph boxes), inside the canvas, and nothing of the screen is
// drawn outside it. The pictures are written to SPROUT_SCREENS_DIR/<language>/ for the contact
// sheet and for people to look at.
#include <filesystem>
#include <set>

#include "src/ui/main/UIMainPanel.h"
#include "src/ui/popups/BackAppTipPanel.h"
#include "src/ui/popups/UILevel_CountDownPanel.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "src/ui/story/UIPlotPanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

class ScreensTest : public ShellTest, public ::testing::WithParamInterface<Language> {
  protected:
    void Check(const std::string& name) {
        CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / GetParam().voice,
                    std::to_string(++shots_) + "-" + name);
    }

    int shots_ = 0;
};

TEST_P(ScreensTest, EveryScreenOfTheShell) {
    const Language lang = GetParam();
    StartRun(lang.host);
    loop.Steps(5);
    Check("home");

    Click("Common/UIHomePanel/ClearButton");
    ASSERT_TRUE(Until([&] { return app->Panels().Get("UIClearDataConfirmPanel") != nullptr; }));
    Check("clear-data-check");
    Click("PopUI/UIClearDataConfirmPanel/Board/CloseButton");

    ToLanguagePanel();
    Check("language");

    Click("Common/UILevelLanguageSettingPanel/StartButton");
    ASSERT_TRUE(Until([&] {
        auto* loading = app->Panels().Get("LoadingPanel");
        return loading && loading->IsShown();
    }));
    loop.Steps(20);
    Check("loading");
    ASSERT_TRUE(Until([&] { return Shown("UIRoleSelectionPanel"); }));
    loop.Steps(5);
    Check("role-selection");
    Click("Common/UIRoleSelectionPanel/FemaleButton");
    Click("Common/UIRoleSelectionPanel/Images/Card0");
    Check("role-selection-girl");

    Click("Common/UIRoleSelectionPanel/StartButton");
    // The opening video, skipped (its frames are in the story's contact sheet), then the
    // role-selection story over the map: each line once it is typed out, the box at rest.
    ASSERT_TRUE(
        Until([&] { return app->Panels().IsOpen<UIPlotPanel>() || Shown("UIDialoguePanel"); }));
    if (auto* plot = app->Panels().GetPanel<UIPlotPanel>())
        plot->JumpButton->Click();
    ASSERT_TRUE(Until([&] { return Shown("UIDialoguePanel"); }));
    for (int line = 0; app->Panels().Get("UIDialoguePanel"); ++line) {
        auto* dialogue = app->Panels().GetPanel<UIDialoguePanel>();
        ASSERT_TRUE(Until([&] {
            return !dialogue->Typing() && dialogue->Bg &&
                   !dialogue->DialogueText->Value().empty() &&
                   dialogue->Bg->Transform().anchoredPosition.y == 0;
        }));
        loop.Steps(100);  // the line's fade is over
        Check("dialogue-" + std::to_string(dialogue->CurrentRow().Id));
        dialogue->TouchNextLine();
        ASSERT_TRUE(Until([&] {
            auto* now = app->Panels().GetPanel<UIDialoguePanel>();
            return !now || now->Typing();
        }));
        ASSERT_LT(line, 20);
    }
    WaitForMap();
    loop.Steps(5);
    Check("map");

    Click("Common/UIMainPanel/SettingButton");
    ASSERT_TRUE(Until([&] { return Shown("UISettingPanel"); }));
    Check("settings");
    Click("Common/UISettingPanel/Board/BackButton");

    Click("Common/UIMainPanel/AchieveButton");
    ASSERT_TRUE(Until([&] { return Shown("UIAchievePanel"); }));
    Check("achievements");
    Click("Common/UIAchievePanel/Board/BackButton");

    // The small panels the levels open: the countdown and the back-to-host tip.
    auto countdown = std::make_unique<UILevel_CountDownPanelData>();
    app->Panels().OpenPanelRoutine<UILevel_CountDownPanel>(
        app->Panels().Root().Life(), engine::ui::PanelLayer::Common, std::move(countdown));
    ASSERT_TRUE(Until([&] { return Shown("UILevel_CountDownPanel"); }));
    Check("countdown");
    ASSERT_TRUE(Until([&] { return !app->Panels().Get("UILevel_CountDownPanel"); }));
    app->Panels().OpenPanelRoutine<BackAppTipPanel>(app->Panels().Root().Life(),
                                                    engine::ui::PanelLayer::PopUI, nullptr);
    ASSERT_TRUE(Until([&] { return app->Panels().Get("BackAppTipPanel") != nullptr; }));
    loop.Steps(2);
    Check("back-to-host-tip");
    Click("PopUI/BackAppTipPanel/JumpPanel/JumpPanelJumpButton");

    // A map with progress: two levels passed, the gems lit.
    Progress().PassLevels = {1001, 4001};
    Click("Common/UIMainPanel/BackAppButton");
    ASSERT_TRUE(Until([&] { return app->Panels().OpenPanelNames().empty(); }));
    loop.Steps(90);
    host.Deliver("ReceiveFlutterData", StartData(lang.host, "", "run-2"));
    ASSERT_TRUE(Until([&] { return Shown("UIHomePanel"); }));
    Progress().PassLevels = {1001, 2001};
    HomeToMap();
    loop.Steps(5);
    Check("map-progress");

    app->Panels().GetPanel<UIMainPanel>()->JoinLevel(5001);
    ASSERT_TRUE(Until([&] { return Shown("UILevelPlaceholderPanel"); }));
    loop.Steps(5);
    Check("level-placeholder");
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.voice); });

}  // namespace
}  // namespace sprout::test
