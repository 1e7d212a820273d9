// The small panels on the whole module: the countdown's numbers, ticks and end; the back-to-host
// tip; the trophy board from the map; the tutorial picture.
#include "src/architecture/models/ISettingModel.h"
#include "src/ui/popups/BackAppTipPanel.h"
#include "src/ui/popups/StaticPanels.h"
#include "src/ui/popups/UILevel_CountDownPanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

// Opens the small panels one at a time over a running English shell and checks their texts,
// callbacks, sounds and closing. Open steps the loop until the panel reports itself opened, so a
// test goes on with a panel that is ready. The countdown tests clear the list of played clips
// before opening, then measure game time from the moment Open returns.
constexpr const char* kTick = "Assets/ProjectAssets/Audios/AudioAb/倒计时音效.mp3";
constexpr const char* kGo = "Assets/ProjectAssets/Audios/AudioAb/倒计时开始音效.mp3";

class PopupsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        StartRun("en");
    }
    // Turns the asynchronous opening into a plain call. The flag is kept apart from the pointer,
    // so a callback that brings null still ends the wait and the caller's ASSERT_NE reports it.
    template <class T>
    T* Open(engine::ui::PanelLayer layer, std::unique_ptr<engine::ui::PanelData> record = nullptr) {
        T* opened = nullptr;
        bool done = false;
        app->Panels().OpenPanelRoutine<T>(lifetime, layer, std::move(record), [&](T* panel) {
            opened = panel;
            done = true;
        });
        EXPECT_TRUE(Until([&] { return done; }));
        return opened;
    }
    int Count(const char* clip) const { return static_cast<int>(std::ranges::count(played, clip)); }
    // Steps in 0.1 s frames until `seconds` of game time have passed since `from`.
    void StepTo(double from, double seconds) {
        // Sums of 0.1 can fall a hair short of a round target; without the 1e-9 the loop would
        // then take one more frame and end 0.1 s late. Measuring from a fixed start keeps such
        // errors from adding up over several calls.
        while (loop.loop.Time() - from < seconds - 1e-9)
            loop.Step(0.1);
    }

    engine::Lifetime lifetime;
};

// CountDownSecond → what is shown and heard, second by second.
struct CountCase {
    int seconds;
    // Needs at least as many entries as there are seconds, because the test indexes it by second.
    std::vector<std::string> shown;  // at 0 s, 1 s, …
};

class CountDownTest : public PopupsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountDownTest, ShowsEachNumberTicksAboveZeroAndEndsOnceWithTheStartSignal) {
    const CountCase c = GetParam();
    int ends = 0;
    auto record = std::make_unique<UILevel_CountDownPanelData>();
    record->CountDownSecond = c.seconds;
    record->EndCallBack = [&] { ++ends; };
    played.clear();
    auto* panel = Open<UILevel_CountDownPanel>(engine::ui::PanelLayer::Common, std::move(record));
    ASSERT_NE(panel, nullptr);
    const double start = loop.loop.Time();
    for (int second = 0; second < c.seconds; ++second) {
        // Samples in the middle of each second, away from the moment the number changes: for 3 the
        // reads at 0.5, 1.5 and 2.5 s give 3, 2 and 1, and at 3.5 s the panel is gone.
        StepTo(start, second + 0.5);
        EXPECT_EQ(driver->ReadText("Common/UILevel_CountDownPanel/CountDownText"), c.shown[second]);
        EXPECT_EQ(ends, 0);
    }
    StepTo(start, c.seconds + 0.5);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(app->Panels().Get("UILevel_CountDownPanel")) << "closes itself";
    // Clips load on the workers: the first of each is heard a little after its second, and on a
    // busy machine the start signal's load may finish before the tick's.
    EXPECT_TRUE(Until([&] { return Count(kGo) == 1 && Count(kTick) >= c.seconds; }));
    // Another 3 s of game time, so that a surplus tick or a second start signal would be heard
    // before the exact counts are checked.
    loop.Steps(30, 0.1);
    EXPECT_EQ(Count(kGo), 1);
    EXPECT_EQ(Count(kTick), c.seconds) << "a tick for each number above 0, none at 0";
    EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Seconds, CountDownTest,
                         ::testing::Values(CountCase{3, {"3", "2", "1"}}, CountCase{1, {"1"}}));

TEST_F(PopupsTest, WithTheSoundOffTheCountdownIsSilentWithTheSameTiming) {
    // Switched off before the panel opens, so the very first tick must be silent too.
    OrrinArchitecture::Get<ISettingModel>().SoundSwitch().Set(false);
    int ends = 0;
    auto record = std::make_unique<UILevel_CountDownPanelData>();
    // CountDownSecond keeps its default here; no end at 2.9 s and one at 3.1 s show that this is 3
    // seconds.
    record->EndCallBack = [&] { ++ends; };
    played.clear();
    ASSERT_NE(Open<UILevel_CountDownPanel>(engine::ui::PanelLayer::Common, std::move(record)),
              nullptr);
    const double start = loop.loop.Time();
    StepTo(start, 2.9);
    EXPECT_EQ(ends, 0);
    StepTo(start, 3.1);
    EXPECT_EQ(ends, 1);
    loop.Steps(10);
    EXPECT_EQ(Count(kTick) + Count(kGo), 0);
}

TEST_F(PopupsTest, TheTipsStayButtonClosesOnlyTheTipAndLeaveAsksTheLevelToGo) {
    std::vector<bool> asked;
    auto record = std::make_unique<BackAppTipPanelData>();
    record->IsBackApp = [&](bool back) { asked.push_back(back); };
    ASSERT_NE(Open<BackAppTipPanel>(engine::ui::PanelLayer::PopUI, std::move(record)), nullptr);
    EXPECT_EQ(driver->ReadText("PopUI/BackAppTipPanel/JumpPanel/Title"), "Leave the game?");
    Click("PopUI/BackAppTipPanel/JumpPanel/JumpPanelCleanButton");
    // Comparing the whole list proves one call with true. The button named Clean is the one that
    // leaves, while the one named Jump below only closes the tip.
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_TRUE(app->Panels().Get("BackAppTipPanel")) << "stays until the hand-back closes it";
    Click("PopUI/BackAppTipPanel/JumpPanel/JumpPanelJumpButton");
    EXPECT_FALSE(app->Panels().Get("BackAppTipPanel"));
    EXPECT_TRUE(app->Panels().Get("UIHomePanel")) << "what was under it goes on";
}

TEST_F(PopupsTest, TheStaticScreensCloseThemselves) {
    ASSERT_NE(Open<UIAchievePanel>(engine::ui::PanelLayer::Common), nullptr);
    EXPECT_EQ(driver->ReadText("Common/UIAchievePanel/Board/Title"), "My gems");
    // While this panel is up the button back to the host is hidden; it has to return once the
    // panel closes, as checked below.
    EXPECT_FALSE(driver->IsActive("BackAppButton")) << "its own way back only";
    Click("Common/UIAchievePanel/Board/BackButton");
    EXPECT_FALSE(app->Panels().Get("UIAchievePanel"));
    EXPECT_TRUE(driver->IsActive("BackAppButton"));
    ASSERT_NE(Open<UIGameTutorialPanel>(engine::ui::PanelLayer::Common), nullptr);
    Click("Common/UIGameTutorialPanel/BgMask");
    EXPECT_FALSE(app->Panels().Get("UIGameTutorialPanel"));
}

}  // namespace
}  // namespace sprout::test
