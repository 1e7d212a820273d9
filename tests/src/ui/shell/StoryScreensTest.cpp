// Every dialogue line and guide step as a child sees it, in zh, zh-HK and en: each group played
// through the real panels, one picture per line (typed out, its fade over) and per guide step,
// with the screen checks of the shell's screens. The pictures go to
// SPROUT_SCREENS_DIR/story/<language>/ for the contact sheet.
#include <chrono>
#include <thread>

#include "engine/core/MessageBroker.h"
#include "src/architecture/messages/GuideSetClicked.h"
#include "src/architecture/messages/GuideSetWait.h"
#include "src/config/LevelGuideConfig.h"
#include "src/ui/guide/UILevel_GuidePanel.h"
#include "src/ui/guide/UILevel_Guide_DialogBox.h"
#include "src/ui/main/StoryPanels.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

// In the order a child meets them: the opening, then each place's intro, practice, game and
// return, the ending.
const int kDialogueGroups[] = {17001, 1001,  1002,  2001,  2002,  3001,  4001,  4002,
                               5001,  5002,  6001,  7001,  7002,  8001,  9001,  10001,
                               10002, 11001, 15001, 15002, 16001, 12001, 13001, 13002,
                               13003, 13004, 13005, 13006, 13007, 14001, 18001};
const int kGuideGroups[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1010, 1011};

// Each language shows another of the six children.
struct StoryLanguage {
    Language language;
    PlayerSexType sex;
    int skin;
    const char* firstname;
    const char* lastname;
};

class StoryScreensTest : public ShellTest, public ::testing::WithParamInterface<StoryLanguage> {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        StartRun(GetParam().language.host);
        User().PlayerSex = GetParam().sex;
        User().SkinId = GetParam().skin;
        User().Firstname = GetParam().firstname;
        User().Lastname = GetParam().lastname;
    }
    // Frames with a little wall time, for the pictures and effects the workers decode.
    void Settle(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            loop.Step(0.02);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    void Shot(const std::string& name) {
        CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / "story" / GetParam().language.voice,
                    std::to_string(++shots_) + "-" + name);
    }
    UIDialoguePanel* Dialogue() { return app->Panels().GetPanel<UIDialoguePanel>(); }
    UILevel_GuidePanel* Guide() { return app->Panels().GetPanel<UILevel_GuidePanel>(); }

    engine::Lifetime lifetime;
    int shots_ = 0;
};

TEST_P(StoryScreensTest, EveryDialogueLine) {
    for (const int group : kDialogueGroups) {
        bool ended = false;
        StoryPanels::OpenDialogue(lifetime, group, [&] { ended = true; });
        int shown = 0;
        while (!ended) {
            ASSERT_TRUE(Until([&] {
                return ended || (Dialogue() && Dialogue()->Ready() &&
                                 Dialogue()->CurrentRow().Id != shown && !Dialogue()->Typing());
            })) << "group "
                << group << " after line " << shown;
            if (ended)
                break;
            shown = Dialogue()->CurrentRow().Id;
            Settle(90);  // a fade from black takes 1.5 s
            Shot("dialogue-" + std::to_string(shown));
            Dialogue()->TouchNextLine();
        }
        EXPECT_GT(shown, 0) << "group " << group << " showed no line";
        ASSERT_TRUE(Until([&] { return Dialogue() == nullptr; }));
    }
}

TEST_P(StoryScreensTest, EveryGuideStep) {
    for (const int group : kGuideGroups) {
        bool ended = false;
        std::vector<int> steps;
        auto record = std::make_unique<UILevel_GuidePanelData>();
        record->GuideGroundId = group;
        record->EndCallBack = [&] { ended = true; };
        record->NowGuideCallBack = [&](int id) { steps.push_back(id); };
        app->Panels().OpenPanelRoutine<UILevel_GuidePanel>(lifetime, engine::ui::PanelLayer::Common,
                                                           std::move(record));
        size_t done = 0;
        while (!ended) {
            ASSERT_TRUE(Until([&] { return ended || steps.size() > done; }))
                << "guide " << group << " after " << done << " steps";
            if (ended)
                break;
            done = steps.size();
            const LevelGuideConfig::Row step = Guide()->CurrentRow();
            if (step.GuideAction == "Dialog") {
                auto& box = *Guide()->DialogBox;
                ASSERT_TRUE(Until([&] { return !box.Typing(); }));
                Settle(20);
                Shot("guide-" + std::to_string(step.Id));
                // Every line, then the slide out.
                for (int guard = 0; guard < 20 && !ended && steps.size() == done; ++guard) {
                    box.NextLine();
                    Settle(20);
                }
            } else if (step.GuideAction == "Point") {
                Settle(20);  // the spotlight comes after 0.3 s
                Shot("guide-" + std::to_string(step.Id));
                engine::MessageBroker::Default().Publish(GuideSetClicked{step.WaitId});
            } else {
                Settle(5);
                Shot("guide-" + std::to_string(step.Id));
                engine::MessageBroker::Default().Publish(GuideSetWait{step.WaitId});
            }
        }
        EXPECT_FALSE(steps.empty()) << "guide " << group;
        ASSERT_TRUE(Until([&] { return Guide() == nullptr; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, StoryScreensTest,
    ::testing::Values(StoryLanguage{kLanguages[0], PlayerSexType::Male, 1, "浩然", "王"},
                      StoryLanguage{kLanguages[1], PlayerSexType::Female, 2, "嘉欣", "陳"},
                      StoryLanguage{kLanguages[2], PlayerSexType::Female, 1, "Lily", "Brown"}),
    [](const auto& info) { return std::string(info.param.language.voice); });

}  // namespace
}  // namespace sprout::test
