// The guide panel on the whole module with small guides of its own (tables replaced after start):
// the step chain with its callbacks, the masks and where a press lands during each step, the
// dialog box's lines, typing and voices, and chains that cannot run.
#include <nlohmann/json.hpp>

#include <filesystem>

#include "engine/core/MessageBroker.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/GuideDialogEnd.h"
#include "src/architecture/messages/GuideSetClicked.h"
#include "src/architecture/messages/GuideSetWait.h"
#include "src/config/LevelGuideConfig.h"
#include "src/config/LevelGuideGroundConfig.h"
#include "src/ui/guide/UILevel_GuidePanel.h"
#include "src/ui/guide/UILevel_Guide_DialogBox.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

constexpr const char* kGrounds = R"([
  { "Id": 9001, "StartGuideId": 9101, "GuidePointsPrefab": "Level_1_1_GuidePoints" },
  { "Id": 9002, "StartGuideId": 9201, "GuidePointsPrefab": "Level_1_1_GuidePoints" },
  { "Id": 9003, "StartGuideId": 9301, "GuidePointsPrefab": "" },
  { "Id": 9004, "StartGuideId": 9401, "GuidePointsPrefab": "" },
  { "Id": 9005, "StartGuideId": 9501, "GuidePointsPrefab": "" },
  { "Id": 9006, "StartGuideId": 9601, "GuidePointsPrefab": "" }
])";

std::string Step(int id, int next, const char* action, const char* point = "",
                 const char* type = "", const char* fx = "", const char* wait = "",
                 const char* msg = "[]") {
    nlohmann::ordered_json row = {{"Id", id},
                                  {"NextId", next},
                                  {"GuideAction", action},
                                  {"DialogMsg", nlohmann::json::parse(msg)},
                                  {"PointPos", point},
                                  {"PointType", type},
                                  {"BoxPointFx", fx},
                                  {"WaitId", wait},
                                  {"DialogCharacterPainting", "猫头鹰博士"},
                                  {"DialogName", "猫头鹰博士"}};
    return row.dump();
}

std::string Steps() {
    return "[" + Step(9101, 9102, "Dialog") + "," +
           Step(9102, 9103, "Point", "StartPlayButton", "round", "", "0") + "," +
           Step(9103, 9104, "Wait", "", "", "", "1") + "," +
           Step(9104, 9105, "Point", "RecordingStopButton", "box", "FX_Box", "1") + "," +
           Step(9105, -1, "Dialog", "", "", "", "", R"(["没有翻译的一句"])") + "," +
           Step(9201, -1, "Point", "Nowhere", "round", "", "0") + "," + Step(9301, -1, "Dance") +
           "," + Step(9401, 9499, "Dialog") + "," + Step(9501, 9502, "Wait", "", "", "", "0") +
           "," + Step(9502, 9501, "Dialog") + "," + Step(9601, -1, "Dialog") + "]";
}

// A 40-character line in each language, and the three lines of step 9101 (the middle one empty).
const nlohmann::ordered_json kTerms = {
    {"Guide/9101", {{"zh", "第一句;;第三句"}, {"zh-HK", "第一句;;第三句"}, {"en", "One;;Three"}}},
    {"Guide/9601",
     {{"zh", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
      {"zh-HK", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
      {"en", "abcdefghijabcdefghijabcdefghijabcdefghij"}}}};

class GuidePanelTest : public ShellTest {
  protected:
    void Start(const std::string& lang) {
        StartRun(lang);
        LevelGuideGroundConfig::Deserialize(kGrounds);
        LevelGuideConfig::Deserialize(Steps());
        Platform::Current().Localization().AddTerms(kTerms, "guide test");
    }
    void Open(int group) {
        auto record = std::make_unique<UILevel_GuidePanelData>();
        record->GuideGroundId = group;
        record->EndCallBack = [this] {
            ++ends;
            openAtEnd = app->Panels().IsOpen<UILevel_GuidePanel>();
        };
        record->NowGuideCallBack = [this](int id) {
            steps.push_back(id);
            // Called before the step runs: the dialog box has not been given its lines yet.
            boxShownAtCallBack.push_back(Guide()->DialogBox->Owner().ActiveSelf());
        };
        app->Panels().OpenPanelRoutine<UILevel_GuidePanel>(lifetime, engine::ui::PanelLayer::Common,
                                                           std::move(record));
        ASSERT_TRUE(Until([&] { return !steps.empty() || ends > 0; }));
    }
    UILevel_GuidePanel* Guide() { return app->Panels().GetPanel<UILevel_GuidePanel>(); }
    UILevel_Guide_DialogBox& Box() { return *Guide()->DialogBox; }
    int StepId() { return Guide() ? Guide()->CurrentRow().Id : 0; }

    // Whether a press at `point` lands on the guide (its masks) rather than on what lies below.
    bool GuideTakes(engine::ui::Vec2 point) {
        for (engine::ui::Node* node = app->Pointer().HitTest(point); node; node = node->Parent())
            if (node == &Guide()->Owner())
                return true;
        return false;
    }
    engine::ui::Vec2 Centre(const char* point) {
        return Guide()->PointsNode()->Find(point)->WorldRect().Center();
    }
    // Next on every line, then the slide out and the frame after it.
    void LeaveDialog() {
        const int step = StepId();
        for (int guard = 0; guard < 10 && StepId() == step; ++guard) {
            Box().NextLine();
            loop.Steps(20, 0.02);
        }
    }
    static void Clicked(const char* id) {
        engine::MessageBroker::Default().Publish(GuideSetClicked{id});
    }
    static void Waited(const char* id) {
        engine::MessageBroker::Default().Publish(GuideSetWait{id});
    }

    engine::Lifetime lifetime;
    std::vector<int> steps;
    std::vector<bool> boxShownAtCallBack;
    int ends = 0;
    bool openAtEnd = false;
};

TEST_F(GuidePanelTest, TheChainRunsEachStepInOrderAndEndsOnce) {
    Start("hans");
    Open(9001);
    ASSERT_EQ(StepId(), 9101);
    // Dialog: the whole screen is blocked; three lines, the middle one empty, voiced 0, 1, 2.
    EXPECT_TRUE(Guide()->StaticMask->ActiveSelf());
    EXPECT_TRUE(GuideTakes({960, 700}));
    ASSERT_TRUE(Until([&] { return !Box().Typing(); }));
    EXPECT_EQ(Box().DialogueText->Value(), "第一句");
    EXPECT_EQ(Box().DialogueNameLeft->Value(), "猫头鹰博士");
    EXPECT_TRUE(Box().CharacterPaintingLeftImg->Owner().ActiveSelf()) << "the speaker's picture";
    Box().NextLine();
    EXPECT_EQ(Box().DialogueText->Value(), "");
    Box().NextLine();
    EXPECT_EQ(Box().DialogueText->Value(), "第三句");

    // The last line slides out once, however often next is pressed; the end comes 0.3 s later
    // and the next step one frame after that.
    int dialogEnds = 0;
    engine::Lifetime counting;
    engine::MessageBroker::Default().Subscribe<GuideDialogEnd>(
        counting, [&](const GuideDialogEnd&) { ++dialogEnds; });
    Box().NextLine();
    Box().NextLine();
    loop.Steps(14, 0.02);
    EXPECT_EQ(dialogEnds, 0) << "still sliding";
    ASSERT_TRUE(Until([&] { return dialogEnds > 0; }));
    EXPECT_EQ(StepId(), 9101) << "the step ends in the next frame";
    loop.Step(0.02);
    EXPECT_EQ(StepId(), 9102);
    EXPECT_FALSE(Box().Owner().ActiveSelf());

    // Point: blocked until the spotlight is placed 0.3 s on, then only the control is open.
    EXPECT_TRUE(GuideTakes(Centre("StartPlayButton")));
    loop.Steps(10, 0.02);
    EXPECT_FALSE(Guide()->Hand->ActiveSelf()) << "0.2 s";
    loop.Steps(6, 0.02);
    ASSERT_TRUE(Guide()->Hand->ActiveSelf());
    EXPECT_TRUE(Guide()->SoftMaskPoint->ActiveSelf());
    EXPECT_FALSE(Guide()->SoftMaskPointBox->ActiveSelf());
    EXPECT_FALSE(Guide()->StaticMask->ActiveSelf());
    const auto play = Centre("StartPlayButton");
    EXPECT_FALSE(GuideTakes(play)) << "the press reaches the control through the cut-out";
    for (const engine::ui::Vec2 away : {engine::ui::Vec2{play.x, play.y + 300},
                                        {play.x, 20},
                                        {play.x - 300, play.y},
                                        {play.x + 300, play.y}})
        EXPECT_TRUE(GuideTakes(away)) << away.x << "," << away.y;
    EXPECT_EQ(Guide()->Hand->WorldRect().Center().x > play.x - 200, true);
    Clicked("1");  // another control's id
    EXPECT_EQ(StepId(), 9102);
    Clicked("0");
    EXPECT_FALSE(Guide()->Hand->ActiveSelf());
    EXPECT_EQ(StepId(), 9103);

    // Wait: nothing shown, nothing blocked, until the level reports "1".
    EXPECT_FALSE(Guide()->SoftMask->ActiveSelf());
    EXPECT_FALSE(GuideTakes({20, 20}));
    EXPECT_FALSE(GuideTakes(play));
    Waited("0");
    loop.Steps(5, 0.1);
    EXPECT_EQ(StepId(), 9103);
    Waited("1");
    EXPECT_EQ(StepId(), 9104);

    // A box step with its frame and highlight.
    loop.Steps(16, 0.02);
    EXPECT_TRUE(Guide()->SoftMaskPointBox->ActiveSelf());
    EXPECT_TRUE(Guide()->BoxMaskImage->ActiveSelf());
    EXPECT_TRUE(Guide()->FX_Box->ActiveSelf());
    EXPECT_FALSE(Guide()->FX_Box_1->ActiveSelf());
    const auto stop = Centre("RecordingStopButton");
    EXPECT_NEAR(Guide()->FX_Box->WorldRect().Center().x, stop.x, 1);
    EXPECT_FALSE(GuideTakes(stop));
    Clicked("1");
    EXPECT_FALSE(Guide()->FX_Box->ActiveSelf());
    EXPECT_EQ(StepId(), 9105);

    // A step without its translation says the table's lines.
    ASSERT_TRUE(Until([&] { return !Box().Typing(); }));
    EXPECT_EQ(Box().DialogueText->Value(), "没有翻译的一句");
    EXPECT_TRUE(Logged("需要配置国际化LevelGuideConfig 9105"));
    LeaveDialog();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(openAtEnd) << "the callback comes before the panel closes";
    EXPECT_FALSE(app->Panels().IsOpen<UILevel_GuidePanel>());
    EXPECT_TRUE(Logged("Guide 教程结束了 教程组id： 9001"));
    EXPECT_EQ(steps, (std::vector<int>{9101, 9102, 9103, 9104, 9105}));
    // The clips are looked for on a worker: on a busy machine the last answer may come later.
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(Until([&] {
            return Logged(
                "没有这个语音 Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/"
                "Guide_9101_sc_" +
                std::to_string(line) + ".mp3");
        }));
    EXPECT_EQ(boxShownAtCallBack, (std::vector<bool>{false, false, false, false, false}));
    loop.Steps(30, 0.1);
    EXPECT_EQ(ends, 1);
}

// The typewriter's pace: (n + 1) × the delay for n characters.
struct PaceCase {
    const char* lang;
    double delay;
};
class GuidePaceTest : public GuidePanelTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(GuidePaceTest, AFortyCharacterLineTypesInFortyOneDelays) {
    Start(GetParam().lang);
    Open(9006);
    EXPECT_DOUBLE_EQ(Box().TextDelay(), GetParam().delay);
    ASSERT_EQ(Box().DialogueText->CharacterCount(), 40);
    const double start = loop.loop.Time();
    // Fine frames: each wait ends within a frame of its time.
    constexpr double kFrame = 0.001;
    for (int frame = 0; frame < 10000 && Box().Typing(); ++frame)
        loop.Step(kFrame);
    EXPECT_NEAR(loop.loop.Time() - start, 41 * GetParam().delay, 41 * kFrame * 1.1);
}

INSTANTIATE_TEST_SUITE_P(Languages, GuidePaceTest,
                         ::testing::Values(PaceCase{"hans", 0.1}, PaceCase{"hant", 0.1},
                                           PaceCase{"en", 0.025}));

TEST_F(GuidePanelTest, RestartFinishesTypingThenReplaysAndWaitsWhileTheVoicePlays) {
    // Step 9601's line has a voice here: a clip of the tree linked at its address.
    const auto tree = LinkedTree({});
    const auto voice = std::filesystem::u8path(UILevel_Guide_DialogBox::VoiceAddress(9601, 0));
    std::filesystem::create_directories((tree / voice).parent_path());
    std::filesystem::copy_file(
        std::filesystem::path(SPROUT_ASSETS_DIR) /
            std::filesystem::u8path(
                "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/Dialogue_100101_sc.mp3"),
        tree / voice);
    RebuildOn(tree);
    Start("hans");
    Open(9006);
    const std::string clip = UILevel_Guide_DialogBox::VoiceAddress(9601, 0);
    ASSERT_TRUE(Until([&] { return !Guide() || Played(clip); }));
    ASSERT_TRUE(Guide());
    ASSERT_TRUE(Box().Typing());
    EXPECT_FALSE(Box().RePlayAudioButton->Owner().ActiveSelf()) << "hidden while the voice plays";
    Box().TouchRestart();
    EXPECT_TRUE(Box().Typing()) << "ignored while the voice plays";

    // Once the voice is over: restart shows the line being typed at once.
    ASSERT_TRUE(Until([&] { return !Box().PlayingVoice(); }));
    EXPECT_TRUE(Box().RePlayAudioButton->Owner().ActiveSelf());
    // A long line without a voice (no clip for 9699): the replay button is back at once.
    Box().ShowDialogs({std::string(kTerms["Guide/9601"]["zh"])}, "猫头鹰博士", "猫头鹰博士", 9699,
                      *Guide());
    ASSERT_TRUE(Until([&] { return !Box().PlayingVoice(); }));
    EXPECT_TRUE(Box().RePlayAudioButton->Owner().ActiveSelf());
    ASSERT_TRUE(Box().Typing());
    Box().TouchRestart();
    EXPECT_FALSE(Box().Typing());
    EXPECT_EQ(Box().DialogueText->VisibleCharacters(), -1) << "the whole line";
    // Typed out: restart says it again, typing from the start.
    Box().TouchRestart();
    EXPECT_TRUE(Box().Typing());
    EXPECT_EQ(Box().DialogueText->VisibleCharacters(), 0);
}

TEST_F(GuidePanelTest, APointWithoutItsTargetKeepsTheBlockerUntilItsPress) {
    Start("en");
    Open(9002);
    loop.Steps(30, 0.05);
    EXPECT_TRUE(Guide()->StaticMask->ActiveSelf());
    EXPECT_FALSE(Guide()->Hand->ActiveSelf());
    EXPECT_TRUE(Logged("finds no \"Nowhere\""));
    Clicked("0");
    EXPECT_EQ(ends, 1);
}

TEST_F(GuidePanelTest, AnUnknownActionStopsTheChainWithoutItsEnd) {
    Start("en");
    Open(9003);
    loop.Steps(30, 0.05);
    EXPECT_EQ(steps, std::vector<int>{9301});
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(app->Panels().IsOpen<UILevel_GuidePanel>());
    EXPECT_TRUE(Logged("no action \"Dance\""));
}

// Chains that cannot run end the guide at once, so the level goes on.
struct BrokenCase {
    int group;
    const char* logged;
};
class BrokenGuideTest : public GuidePanelTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenGuideTest, EndsAtOnceWithItsReason) {
    Start("en");
    Open(GetParam().group);
    ASSERT_TRUE(Until([&] { return !app->Panels().IsOpen<UILevel_GuidePanel>(); }));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(steps.empty()) << "the chain is walked before its first step";
    EXPECT_TRUE(Logged(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(Chains, BrokenGuideTest,
                         ::testing::Values(BrokenCase{9004, "9499"},  // a missing step
                                           BrokenCase{9005, "step 9501 comes back"},     // a loop
                                           BrokenCase{9999, "Guide 9999 not played"}));  // no group

TEST_F(GuidePanelTest, AGuideStillOpenIsOnlyShownAgain) {
    Start("en");
    Open(9001);
    int secondEnds = 0;
    auto record = std::make_unique<UILevel_GuidePanelData>();
    record->GuideGroundId = 9006;
    record->EndCallBack = [&] { ++secondEnds; };
    app->Panels().OpenPanelRoutine<UILevel_GuidePanel>(lifetime, engine::ui::PanelLayer::Common,
                                                       std::move(record));
    loop.Steps(10, 0.05);
    EXPECT_EQ(StepId(), 9101) << "the first guide goes on";
    LeaveDialog();
    EXPECT_EQ(StepId(), 9102);
    EXPECT_EQ(secondEnds, 0);
}

// How many references the catalogue holds on `address`, over single loads and batches.
int Held(const std::string& address) {
    int count = 0;
    for (const auto& operation : Platform::Current().Assets().CachedOperations())
        for (const auto& held : operation.addresses)
            if (held == address)
                count += operation.referenceCount;
    return count;
}

TEST_F(GuidePanelTest,
       AClosedGuideHoldsNoPicturesOrPointsAndAPressDuringTheDelayLeavesNoSpotlight) {
    Start("en");
    const std::string points =
        "Assets/ProjectAssets/UI/Art/UIPrefab/UILevel_GuidePanel/Level_1_1_GuidePoints.prefab";
    const std::string owl = "Assets/ProjectAssets/TexturesAb/VerticalDrawing/猫头鹰博士.png";
    const int pointsBefore = Held(points);
    const int owlBefore = Held(owl);
    Open(9001);
    EXPECT_GT(Held(points), pointsBefore);
    EXPECT_GT(Held(owl), owlBefore);
    LeaveDialog();
    ASSERT_EQ(StepId(), 9102);
    Clicked("0");  // before the spotlight is placed
    EXPECT_EQ(StepId(), 9103);
    loop.Steps(30, 0.02);
    EXPECT_FALSE(Guide()->Hand->ActiveSelf()) << "the finished step's spotlight stays away";
    EXPECT_FALSE(Guide()->SoftMask->ActiveSelf());
    app->Panels().ClosePanel<UILevel_GuidePanel>();
    loop.Step();
    EXPECT_EQ(Held(points), pointsBefore);
    EXPECT_EQ(Held(owl), owlBefore);
}

// The level may close the guide from either callback, or while a line is typing.
struct CloseCase {
    const char* when;
};
class GuideCloseTest : public GuidePanelTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GuideCloseTest, ClosingFromOutsideEndsEverythingOfTheGuide) {
    Start("hans");
    const std::string when = GetParam().when;
    auto record = std::make_unique<UILevel_GuidePanelData>();
    record->GuideGroundId = when == "end" ? 9006 : 9001;
    record->EndCallBack = [&] {
        ++ends;
        if (when == "end")
            app->Panels().ClosePanel<UILevel_GuidePanel>();
    };
    record->NowGuideCallBack = [&](int id) {
        steps.push_back(id);
        if (when == "step" && id == 9102)
            app->Panels().ClosePanel<UILevel_GuidePanel>();
    };
    app->Panels().OpenPanelRoutine<UILevel_GuidePanel>(lifetime, engine::ui::PanelLayer::Common,
                                                       std::move(record));
    ASSERT_TRUE(Until([&] { return Guide() && Box().Typing(); }));
    if (when == "typing") {
        app->Panels().ClosePanel<UILevel_GuidePanel>();
    } else {
        LeaveDialog();
    }
    loop.Steps(100, 0.05);
    EXPECT_FALSE(app->Panels().IsOpen<UILevel_GuidePanel>());
    EXPECT_EQ(ends, when == "end" ? 1 : 0);
    if (when == "step")
        EXPECT_EQ(steps, (std::vector<int>{9101, 9102}));
}

INSTANTIATE_TEST_SUITE_P(Moments, GuideCloseTest,
                         ::testing::Values(CloseCase{"typing"}, CloseCase{"step"},
                                           CloseCase{"end"}),
                         [](const auto& info) { return std::string(info.param.when); });

}  // namespace
}  // namespace sprout::test
