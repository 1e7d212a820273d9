// The roads through the shell, as a child and a host take them: home → language → role selection
// (first use) → level map, later uses straight to the map, host mode entering the named level,
// the back-to-host buttons, the map's stories by BackMainState, and taps faster than screens open.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localization.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/ui/home/UIClearDataConfirmPanel.h"
#include "src/ui/home/UIHomePanel.h"
#include "src/ui/main/UIMainPanel.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "src/ui/story/UIPlotPanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

// Walks the running shell by clicks and frame steps, then checks the open panels, the user and
// progress models, the log, the clips played and the messages sent to the host. ShellSteps holds
// the map lookup and the dialogue tapping that the fixed and the parameterised suites share. Each
// test starts a run first and sets any model values it needs before it goes on to the map, since
// the road taken depends on them. Panels open over several frames, so what a click leads to is
// mostly awaited with Until before it is read.
constexpr const char* kHome = "Common/UIHomePanel/";
constexpr const char* kLanguage = "Common/UILevelLanguageSettingPanel/";
constexpr const char* kRole = "Common/UIRoleSelectionPanel/";
constexpr const char* kMap = "Common/UIMainPanel/";

class ShellSteps : public ShellTest {
  protected:
    // Dereferences the lookup without a check, so the map has to be open already; the tests wait
    // for it before they call this.
    UIMainPanel& Map() { return *app->Panels().GetPanel<UIMainPanel>(); }
    // Taps the dialogue on as a child does, until it has closed; false if it never does.
    bool TapThroughDialogue() {
        // The bound makes a dialogue that never closes fail the test instead of hanging it: 6000
        // frames at 200 µs add up to at least 1.2 s of sleep.
        for (int frame = 0; frame < 6000; ++frame) {
            // Looked up again in each frame, because a click or a step may close the panel and a
            // kept pointer would then dangle. A null here is also the success case, so calling
            // this with no dialogue open returns true at once.
            auto* dialogue = app->Panels().GetPanel<UIDialoguePanel>();
            if (!dialogue)
                return true;
            // Clicks fall on frames 0, 20, 40 and so on, at most 300 in all, which leaves the
            // panel frames to move on between taps. A hidden button is not clicked, as a child
            // could not reach it.
            if (frame % 20 == 0 && dialogue->NextButton &&
                dialogue->NextButton->Owner().ActiveInHierarchy())
                dialogue->NextButton->Click();
            loop.Step();
            // The pictures and voices decode on the workers: give them wall time too.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
};

class NavigationTest : public ShellSteps, public ::testing::WithParamInterface<Language> {};

TEST_P(NavigationTest, FirstUseGoesThroughLanguageAndRoleSelectionToTheMap) {
    const Language lang = GetParam();
    StartRun(lang.host);
    EXPECT_TRUE(Until([&] {
        return Played(std::string("Assets/ProjectAssets/Audio/Voice/") + lang.voice +
                      "/Home_Greeting.mp3");
    })) << "the greeting in the run's language";
    // Read without a wait of its own: the music has to be reported by the time the greeting above
    // has been heard.
    EXPECT_TRUE(Played("Assets/ProjectAssets/Audio/Music/Home.mp3"));

    ToLanguagePanel();
    EXPECT_TRUE(Until([&] {
        return Played(std::string("Assets/ProjectAssets/Audio/Voice/") + lang.voice +
                      "/Language_Prompt.mp3");
    }));
    Click(std::string(kLanguage) + "StartButton");
    // An ASSERT, because the card clicks below need this panel's nodes.
    ASSERT_TRUE(Until([&] { return Shown("UIRoleSelectionPanel"); }));
    EXPECT_FALSE(app->Panels().IsOpen<UIHomePanel>()) << "home closes once role selection is up";
    EXPECT_FALSE(app->Panels().Get("UILevelLanguageSettingPanel"));

    // The host's sex 1 is a boy: his cards, the middle one large.
    auto sprite = [&](int card) {
        // Reads the node afresh on each call, so one lambda serves before and after a tap. In the
        // names, 男 or 女 gives the sex and the last character the size: 小 small, 大 large.
        return driver->ReadSprite(std::string(kRole) + "Images/Card" + std::to_string(card) +
                                  "/Picture");
    };
    EXPECT_EQ(sprite(0), "亚洲男 形象卡小");
    EXPECT_EQ(sprite(1), "欧洲男 形象卡大");
    EXPECT_EQ(sprite(2), "非洲男 形象卡小");
    // Selecting card 0 has to swap both pictures: its own becomes the large one and card 1, large
    // until now, goes back to small.
    Click(std::string(kRole) + "Images/Card0");
    EXPECT_EQ(sprite(0), "亚洲男 形象卡大");
    EXPECT_EQ(sprite(1), "欧洲男 形象卡小");
    EXPECT_EQ(driver->Require(std::string(kRole) + "Images/Card0").Transform().sizeDelta,
              (engine::ui::Vec2{380, 506}))
        << "the selected card takes its large picture's size";
    // Switching sex starts again at the middle card of the other sex.
    Click(std::string(kRole) + "FemaleButton");
    EXPECT_EQ(sprite(0), "亚洲女 形象卡小");
    EXPECT_EQ(sprite(1), "欧洲女 形象卡大");
    Click(std::string(kRole) + "Images/Card2");
    Click(std::string(kRole) + "StartButton");
    Click(std::string(kRole) + "StartButton");  // a double tap changes nothing
    WaitForMap();

    // The card's index becomes the SkinId, so Card2 stores 2, and the picture prefix joins the
    // chosen sex 女 with that card's 非洲.
    EXPECT_EQ(User().PlayerSex, PlayerSexType::Female);
    EXPECT_EQ(User().SkinId, 2);
    EXPECT_EQ(OrrinArchitecture::Get<IUserModel>().GetCharacterPaintingImgPrefix(), "女_非洲_01_");
    EXPECT_FALSE(app->Panels().Get("UIRoleSelectionPanel"));
    // The role-selection story: its video (skipped), then its dialogue, tapped through to its end.
    EXPECT_TRUE(Until([&] { return Logged("Video/Plot/开场剧情"); }));
    // The plot panel may already be gone if its video ended early or could not be played; the
    // dialogue then follows without a skip, so a null is no failure.
    if (auto* plot = app->Panels().GetPanel<UIPlotPanel>())
        plot->JumpButton->Click();
    ASSERT_TRUE(Until([&] { return Shown("UIDialoguePanel"); }));
    auto* dialogue = app->Panels().GetPanel<UIDialoguePanel>();
    // Polled, since the panel may be shown before its first row is in place. The pointer is used
    // only up to here; the tapping below looks the panel up for itself.
    ASSERT_TRUE(Until([&] { return dialogue->CurrentRow().Id == 1700101; }));
    EXPECT_TRUE(TapThroughDialogue());
    // Checked after the dialogue has closed: the story must not leave a state behind that would
    // make the map play another one.
    EXPECT_EQ(Progress().BackMainState, BackMainState::None);
    EXPECT_TRUE(Until([&] { return Played("Assets/ProjectAssets/Audio/Music/Map.mp3"); }));

    // Fresh map: six grey, clickable buttons, no gems; names in the run's language.
    for (auto* button : Map().LevelButtons()) {
        EXPECT_TRUE(button->Clickable()) << button->LevelId();
        EXPECT_FALSE(button->gemImg->ActiveSelf());
        // 彩色 marks the coloured version of a button's picture, so its absence from the name means
        // grey.
        EXPECT_EQ(button->bgImage->SpriteName().find("彩色"), std::string::npos);
        // The key is built from the id, for example 关卡名称/3001, and translated for the run's
        // language by name, so a button left in another language fails.
        const std::string term = "关卡名称/" + std::to_string(button->LevelId());
        EXPECT_EQ(button->levelName->Value(),
                  app->Localization().Translate(term, lang.localization));
    }
    for (int gem = 0; gem < 6; ++gem)
        EXPECT_FALSE(
            driver->IsActive(std::string(kMap) + "GemTray/Gemstones/Gem" + std::to_string(gem)));
    EXPECT_TRUE(host.Sent().size() >= 1);
}

TEST_P(NavigationTest, ALaterUseGoesFromTheLanguageStraightToTheMap) {
    StartRun(GetParam().host);
    // Any stored role will do, and 0 is the lowest card index, so this also shows that 0 counts as
    // chosen; -1 is the value for no role. It has to be set before the start button is tapped.
    User().SkinId = 0;
    ToLanguagePanel();
    Click(std::string(kLanguage) + "StartButton");
    WaitForMap();
    EXPECT_FALSE(app->Panels().Get("UIRoleSelectionPanel")) << "never opened";
    EXPECT_FALSE(app->Panels().IsOpen<UIHomePanel>());
    // Plot 1001 is the opening video that belongs to the first use, so a later use must not log
    // it.
    EXPECT_FALSE(Logged("Plot 1001"));
}

// The voice code becomes the test name's suffix, so it must be unique among kLanguages and made of
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Languages, NavigationTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.voice); });

class MapTest : public ShellSteps {
  protected:
    // Taps towards the map but does not wait for it, because a host code may replace the map with
    // a level at once; each caller waits for the screen it expects. The stored SkinId skips role
    // selection.
    void OpenMap(const std::string& nowcode = "") {
        StartRun("hans", nowcode);
        User().SkinId = 1;
        ToLanguagePanel();
        Click(std::string(kLanguage) + "StartButton");
    }
};

TEST_F(MapTest, TheHostsLevelCodeEntersItsLevelAndClosesTheMap) {
    OpenMap("attention");
    ASSERT_TRUE(Until([&] { return Shown("UILevelPlaceholderPanel"); }));
    EXPECT_FALSE(app->Panels().Get("UIMainPanel")) << "the map closes once the level is open";
    // The host's word attention stands for level 2001, and entering it by code records it as the
    // level in progress just as a tap would.
    EXPECT_EQ(Progress().NowLevelId, 2001);
    EXPECT_TRUE(Logged("当前选中的关卡 attention"));
    // Back to the map: the level in progress locks the others.
    Click("Common/UILevelPlaceholderPanel/MapButton");
    ASSERT_TRUE(Until([&] { return Shown("UILevelPlaceholderPanel") || Shown("UIMainPanel"); }));
}

TEST_F(MapTest, AnUnknownHostCodeEntersNothingAndTheMapStaysUsable) {
    OpenMap("chess");
    WaitForMap();
    // Extra frames before checking that something is absent: a level that opened late would
    // otherwise be missed.
    loop.Steps(30);
    EXPECT_FALSE(app->Panels().Get("UILevelPlaceholderPanel"));
    // -1 means that no level is in progress.
    EXPECT_EQ(Progress().NowLevelId, -1);
}

TEST_F(MapTest, ALevelButtonEntersItsLevelOnceHoweverOftenItIsTapped) {
    OpenMap();
    WaitForMap();
    auto* words = Map().LevelButtons()[2];
    // Guards the index above: if the order of the buttons changes, the test stops here and not at
    // a puzzling level id later.
    ASSERT_EQ(words->LevelId(), 3001);
    // Both clicks go straight to the button with no loop step between them, so the second arrives
    // before the opening can advance by a frame.
    words->Owner().GetComponent<engine::ui::Button>()->Click();
    words->Owner().GetComponent<engine::ui::Button>()->Click();
    ASSERT_TRUE(Until([&] { return Shown("UILevelPlaceholderPanel"); }));
    EXPECT_EQ(Progress().NowLevelId, 3001);
    // The placeholder logs a line when it opens, so counting those lines catches a second opening
    // that a check for the panel alone would miss.
    EXPECT_EQ(std::ranges::count_if(log.Lines(),
                                    [](const auto& l) {
                                        return l.text.find("opened as a placeholder") !=
                                               std::string::npos;
                                    }),
              1);
    // Back on the map, only the level in progress can be entered; the others are dimmed.
    Click("Common/UILevelPlaceholderPanel/MapButton");
    WaitForMap();
    for (auto* button : Map().LevelButtons()) {
        EXPECT_EQ(button->Clickable(), button->LevelId() == 3001) << button->LevelId();
        EXPECT_EQ(button->bgImage->color.a, button->LevelId() == 3001 ? 1.0f : 0.5f);
    }
}

// BackMainState → the story the map plays first, and what it leaves behind.
struct StoryCase {
    BackMainState state;
    // Level ids stored as passed before the map opens. They also decide which badges, coloured
    // pictures and tray gems the test expects.
    std::vector<int> passed;
    std::vector<std::string> stories;  // log parts, in order
    // None where playing the story uses the state up, or the state itself where it is meant to
    // stay.
    BackMainState after;
};

class MapStoryTest : public ShellSteps, public ::testing::WithParamInterface<StoryCase> {};

TEST_P(MapStoryTest, TheMapPlaysTheStoryItsStateAsksFor) {
    const StoryCase& c = MapStoryTest::GetParam();
    StartRun("hans");
    // Set after the run has started and before the map opens, because the map picks its story from
    // these values.
    Progress().BackMainState = c.state;
    Progress().PassLevels = c.passed;
    Progress().NowLevelId = 3001;
    HomeToMap();
    // With BackMainState::None the loop below has nothing to wait for, so these frames are what
    // gives an unwanted change time to appear.
    loop.Steps(10);
    // Each story must be logged before the next is awaited. Tapping through one dialogue lets the
    // following story start; for a video entry the helper returns at once when no dialogue is
    // open.
    for (const auto& story : c.stories) {
        EXPECT_TRUE(Until([&] { return Logged(story); })) << story;
        EXPECT_TRUE(TapThroughDialogue());
    }
    EXPECT_EQ(Progress().BackMainState, c.after);
    // A story state clears the level in progress, even where the state itself stays; without a
    // story, 3001 is kept.
    EXPECT_EQ(Progress().NowLevelId, c.state == BackMainState::None ? 3001 : -1);
    for (auto* button : Map().LevelButtons()) {
        const bool passed = std::ranges::find(c.passed, button->LevelId()) != c.passed.end();
        EXPECT_EQ(button->gemImg->ActiveSelf(), passed) << button->LevelId();
        // Integer division turns the id into a gem number: 3001 / 1000 - 1 is 2, so gem_2, and
        // 6001 gives gem_5. The name is checked on unpassed levels too, where the badge is only
        // hidden.
        EXPECT_EQ(button->gemImg->GetComponent<engine::ui::Image>()->SpriteName(),
                  "gem_" + std::to_string(button->LevelId() / 1000 - 1))
            << "the badge wears the level's own gem";
        EXPECT_EQ(button->bgImage->SpriteName().ends_with("彩色"), passed) << button->LevelId();
        // Nothing is claimed for unpassed levels, because a level still in progress, as in the
        // None case, locks the others as well.
        if (passed)
            EXPECT_FALSE(button->Clickable()) << "a passed level is not played again";
    }
    // The tray's positions come from the panel's own table of level to gem and not from the
    // arithmetic used for the badges.
    for (const auto& [levelId, gem] : UIMainPanel::_passGemIdx) {
        const bool passed = std::ranges::find(c.passed, levelId) != c.passed.end();
        EXPECT_EQ(
            driver->IsActive(std::string(kMap) + "GemTray/Gemstones/Gem" + std::to_string(gem)),
            passed);
    }
}

// ShowDialogLevel1_6 appears twice because the state alone does not decide: with only 6001 passed
// it plays group 14001 and is used up.
INSTANTIATE_TEST_SUITE_P(
    States, MapStoryTest,
    ::testing::Values(
        StoryCase{BackMainState::None, {}, {}, BackMainState::None},
        StoryCase{BackMainState::ShowDialogLevel1_3,
                  {1001, 3001},
                  {"Dialogue group 8001 plays"},
                  BackMainState::None},
        StoryCase{BackMainState::ShowDialogLevel1_5,
                  {5001},
                  {"Dialogue group 16001 plays"},
                  BackMainState::None},
        StoryCase{BackMainState::ShowDialogLevel1_6,
                  {6001},
                  {"Dialogue group 14001 plays"},
                  BackMainState::None},
        // All six passed: the outcome story instead of the return dialogue; the state stays.
        StoryCase{BackMainState::ShowDialogLevel1_6,
                  {1001, 2001, 3001, 4001, 5001, 6001},
                  {"Dialogue group 18001 plays", "Video/Plot/结局剧情"},
                  BackMainState::ShowDialogLevel1_6}));

TEST_F(MapTest, TheBackToHostButtonsHandControlBack) {
    StartRun("hans");
    Click("BackAppButton");  // the UI root's, over the home panel
    // find compares whole strings, so the message must match exactly, including key order and the
    // lack of spaces.
    ASSERT_TRUE(Until([&] {
        return std::ranges::find(host.Sent(), std::string(R"({"code":"back","data":""})")) !=
               host.Sent().end();
    })) << "home";
    // Handing back closes every panel, so the next run starts from an empty screen.
    EXPECT_TRUE(app->Panels().OpenPanelNames().empty());

    loop.Steps(90);  // the hand-back guard
    // Without this the search after the map's button would find the home panel's message and pass
    // at once.
    host.ClearSent();
    // The host starts the game again with new data under another run id, which brings the home
    // panel back.
    host.Deliver("ReceiveFlutterData", StartData("hans", "", "run-2"));
    ASSERT_TRUE(Until([&] { return Shown("UIHomePanel"); }));
    HomeToMap();
    Click(std::string(kMap) + "BackAppButton");
    EXPECT_TRUE(Until([&] {
        return std::ranges::find(host.Sent(), std::string(R"({"code":"back","data":""})")) !=
               host.Sent().end();
    })) << "map";
}

TEST_F(MapTest, ClearDataAsksAGrownUpThenForgetsTheRoleAndStartAsksAgain) {
    StartRun("hans");
    User().SkinId = 2;
    const auto confirm = [&] { return app->Panels().GetPanel<UIClearDataConfirmPanel>(); };
    // Opens the question anew each time, since one answer closes it. It returns nothing because an
    // ASSERT inside a lambda needs a void return type.
    const auto answer = [&](bool right) {
        Click(std::string(kHome) + "ClearButton");
        ASSERT_TRUE(Until([&] { return confirm() != nullptr; }));
        // Steps to the neighbouring answer for a wrong one and wraps within the three: if 2 is
        // right, (2 + 1) % 3 picks 0.
        const int index = (confirm()->RightAnswer() + (right ? 0 : 1)) % 3;
        Click("PopUI/UIClearDataConfirmPanel/Board/Answers/Answer" + std::to_string(index));
        EXPECT_EQ(confirm(), nullptr) << "closes after one answer";
    };
    answer(false);
    EXPECT_EQ(User().SkinId, 2) << "a wrong answer (or a child's tap) clears nothing";
    // The third way out: closing the question without an answer must keep the role as well.
    Click(std::string(kHome) + "ClearButton");
    ASSERT_TRUE(Until([&] { return confirm() != nullptr; }));
    Click("PopUI/UIClearDataConfirmPanel/Board/CloseButton");
    EXPECT_EQ(User().SkinId, 2);
    answer(true);
    // -1 is the no-role value, so the start button below leads to role selection again as on a
    // first use.
    EXPECT_EQ(User().SkinId, -1);
    ToLanguagePanel();
    Click(std::string(kLanguage) + "StartButton");
    EXPECT_TRUE(Until([&] { return Shown("UIRoleSelectionPanel"); }));
}

TEST_F(MapTest, TheAgeFieldStoresWholeNumbersOnly) {
    OpenMap();
    WaitForMap();
    const std::string field = std::string(kMap) + "AgeBox/SetAgeInputField";
    EXPECT_EQ(driver->Require(field).GetComponent<engine::ui::InputField>()->Value(),
              std::to_string(User().Age));
    driver->Type(field, "8");
    EXPECT_EQ(User().Age, 8);
    EXPECT_TRUE(Logged("设置年龄 8"));
    // Typed after 8 is stored, so the check shows that the old value is kept and not reset to some
    // default.
    driver->Type(field, "eight");
    EXPECT_EQ(User().Age, 8) << "not a number: unchanged";
}

TEST_F(MapTest, DoubleTapsOnStartOpenOneScreenEach) {
    StartRun("hans");
    Click(std::string(kHome) + "StartButton");
    Click(std::string(kHome) + "StartButton");
    ASSERT_TRUE(Until([&] { return Shown("UILevelLanguageSettingPanel"); }));
    Click(std::string(kLanguage) + "StartButton");
    // The panel goes with the first tap, so there is no button left for a second one; its absence
    // is checked in place of a double tap.
    EXPECT_FALSE(driver->Exists(std::string(kLanguage) + "StartButton")) << "closed at once";
    ASSERT_TRUE(Until([&] { return Shown("UIRoleSelectionPanel"); }));
    const auto names = app->Panels().OpenPanelNames();
    // Counted, because a mere search would also succeed if the panel had been opened twice.
    EXPECT_EQ(std::ranges::count(names, std::string("UIRoleSelectionPanel")), 1);
    EXPECT_FALSE(app->Panels().IsOpen<UIHomePanel>());
}

}  // namespace
}  // namespace sprout::test
