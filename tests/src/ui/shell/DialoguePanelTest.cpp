// The dialogue panel on the whole module with the built tables (group 1001: Yaya, Dr. Owl, then
// the child): the typewriter's pace by language, a tap during typing, replay, the voice address
// by speaker, language and sex, the child's name order, and one end however often next is
// pressed.
#include "src/ui/main/StoryPanels.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

// Every expected address is this prefix plus a file name, so the comparisons check the folder as
// well as the name.
constexpr const char* kVoices = "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/";

class DialoguePanelTest : public ShellTest {
  protected:
    // The wait accepts an end as well as a first row, because a group that cannot be played
    // reports its end and never gets a row. Without that branch the test with group 99001 would
    // fail here instead of reaching its own checks.
    void Open(const std::string& lang, int group = 1001) {
        StartRun(lang);
        StoryPanels::OpenDialogue(lifetime, group, [this] { ++ends; });
        ASSERT_TRUE(
            Until([&] { return ends > 0 || (Dialogue() && Dialogue()->CurrentRow().Id != 0); }));
    }
    // Looked up again on each call and null once the panel has closed, so the waits test it before
    // using it.
    UIDialoguePanel* Dialogue() { return app->Panels().GetPanel<UIDialoguePanel>(); }
    // Waits until the line is typed out and its voice has been started.
    void UntilLineReady() {
        ASSERT_TRUE(Until([&] { return Dialogue() && !Dialogue()->Typing(); }));
    }
    // Also serves for the last line: pressing past it starts no typing, and the wait then ends
    // when the panel is gone.
    void Next() {
        Dialogue()->TouchNextLine();
        ASSERT_TRUE(Until([&] { return !Dialogue() || Dialogue()->Typing(); }));
    }

    engine::Lifetime lifetime;
    // A count and not a flag, so that a second end would show.
    int ends = 0;
};

TEST_F(DialoguePanelTest, WhileTheVoicePlaysReplayWaitsAndNextGoesOnAtOnce) {
    Open("hans");
    ASSERT_TRUE(Until([&] { return Dialogue()->Typing(); }));
    EXPECT_DOUBLE_EQ(Dialogue()->TextDelay(), 0.1);
    engine::ui::Text& text = *Dialogue()->DialogueText;
    const int length = text.CharacterCount();
    // At 0.1 s a character, the 0.2 s stepped below is time for about two characters, so a line
    // longer than five is sure to be unfinished.
    ASSERT_GT(length, 5);
    loop.Steps(2, 0.1);
    EXPECT_GT(text.VisibleCharacters(), 0);
    EXPECT_LT(text.VisibleCharacters(), length) << "still typing after 0.2 s";
    Dialogue()->TouchRestart();  // the line's fade and voice are still on: ignored
    EXPECT_TRUE(Dialogue()->Typing());
    // The button is hidden during the voice, so the direct call to TouchRestart above checks the
    // handler's own guard, not just the missing button.
    EXPECT_FALSE(Dialogue()->RePlayAudioButton->Owner().ActiveSelf());
    Next();  // the child need not wait for the typing
    EXPECT_EQ(Dialogue()->CurrentRow().Id, 100102);
}

TEST_F(DialoguePanelTest, TheSpeakerIsBrightAndTheOthersStandBackOpaque) {
    Open("en");
    for (int line = 0; line < 3; ++line) {
        ASSERT_TRUE(Until([&] { return Dialogue()->Ready(); }));
        const auto& row = Dialogue()->CurrentRow();
        SCOPED_TRACE(row.Id);
        // NamePos 0 expects the left figure bright and 2 the right one. The centre figure is
        // expected dim on all three lines.
        const struct {
            engine::ui::Image* image;
            bool speaking;
        } figures[] = {{Dialogue()->CharacterPaintingLeftImg, row.NamePos == 0},
                       {Dialogue()->CharacterPaintingCentenImg, false},
                       {Dialogue()->CharacterPaintingRightImg, row.NamePos == 2}};
        // Hidden figures are skipped below, so without this count the colour checks would pass
        // even with nobody on screen.
        int shown = 0;
        for (const auto& figure : figures) {
            if (!figure.image->Owner().ActiveSelf())
                continue;
            ++shown;
            EXPECT_EQ(figure.image->color.a, 1.0f) << "never see-through";
            // Red stands for the brightness: exactly 1 for the speaker and any other value for a
            // figure standing back.
            EXPECT_EQ(figure.image->color.r == 1.0f, figure.speaking)
                << figure.image->Owner().Name();
        }
        EXPECT_EQ(shown, 3) << "the child, Yaya and Dr. Owl";
        Next();
    }
}

TEST_F(DialoguePanelTest, EnglishTypesFourTimesFaster) {
    Open("en");
    EXPECT_DOUBLE_EQ(Dialogue()->TextDelay(), 0.025);
    ASSERT_TRUE(Until([&] { return Dialogue()->Typing(); }));
    // Fine frames, so a wait ends within 5 ms of its time.
    const double start = loop.loop.Time();
    // The bound of 2000 frames is 10 s of loop time, so typing that never finished would fail the
    // check below instead of hanging the test.
    for (int frame = 0; frame < 2000 && Dialogue()->Typing(); ++frame)
        loop.Step(0.005);
    const int length = Dialogue()->DialogueText->CharacterCount();
    // Each wait may end up to one 5 ms frame late, so the tolerance is one frame per wait. A line
    // of 40 characters should take 41 × 0.025 = 1.025 s, give or take 0.205 s.
    EXPECT_NEAR(loop.loop.Time() - start, (length + 1) * 0.025, (length + 1) * 0.005)
        << "(n + 1) × the delay for n characters";
}

// Who speaks, in which language, as which child → the voice address.
struct VoiceCase {
    const char* lang;
    int sex;  // host code: 1 boy, 2 girl
    // The row handed straight to VoiceAddress; it need not be the line on screen, which is still
    // the group's first.
    int line;
    std::string address;
};

class DialogueVoiceTest : public DialoguePanelTest,
                          public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(DialogueVoiceTest, TheVoiceAddressFollowsSpeakerLanguageAndSex) {
    const VoiceCase c = GetParam();
    // The start message is built here because each case needs its own sex as well as its language.
    // The sex goes in as a bare number, the language as a quoted string.
    host.Deliver("ReceiveFlutterData",
                 R"({"code":"startdata","data":{"id":"v","sex":)" + std::to_string(c.sex) +
                     R"(,"firstname":"Mia","lastname":"Li","lang":")" + c.lang + R"("}})");
    ASSERT_TRUE(Until([&] { return Shown("UIHomePanel"); }));
    StoryPanels::OpenDialogue(lifetime, 1001, {});
    ASSERT_TRUE(Until([&] { return Dialogue() && Dialogue()->CurrentRow().Id != 0; }));
    EXPECT_EQ(Dialogue()->VoiceAddress(DialogueConfig::FindByID(c.line)), kVoices + c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Speakers, DialogueVoiceTest,
    ::testing::Values(VoiceCase{"hans", 1, 100101, "Dialogue_100101_sc.mp3"},
                      VoiceCase{"hant", 2, 100102, "Dialogue_100102_tw.mp3"},
                      VoiceCase{"en", 1, 100103, "Dialogue_100103_en_00.mp3"},
                      VoiceCase{"hans", 2, 100103, "Dialogue_100103_sc_01.mp3"},
                      VoiceCase{"hant", 1, 100103, "Dialogue_100103_tw_00.mp3"}));

TEST_F(DialoguePanelTest, TheChildsNameReadsFamilyFirstInChineseAndGivenFirstInEnglish) {
    Open("hans");
    const auto& child = DialogueConfig::FindByID(100103);
    EXPECT_EQ(Dialogue()->SpeakerName(child), "明小") << "lastname 明 then firstname 小";
    // Only the configured language changes, not the localisation, so the name's order and its
    // space are seen to follow this setting at the moment of the call.
    GameConfig::GameLanguage = GameLanguage::EN;
    EXPECT_EQ(Dialogue()->SpeakerName(child), "小 明");
    EXPECT_EQ(Dialogue()->SpeakerName(DialogueConfig::FindByID(100102)), "猫头鹰博士")
        << "a speaker with a term shows it (the localisation is still zh)";
}

TEST_F(DialoguePanelTest, ReplayAfterTypingPlaysTheLineAgainAndTheLastNextEndsOnce) {
    Open("hans");
    UntilLineReady();
    const std::string voice = std::string(kVoices) + "Dialogue_100101_sc.mp3";
    // The first playing must be on record before the replay, or the count of two below could not
    // tell the replay from a late start.
    ASSERT_TRUE(Until([&] { return Played(voice); }));
    // The replay button returns once the voice is over.
    ASSERT_TRUE(Until([&] { return Dialogue()->RePlayAudioButton->Owner().ActiveSelf(); }));
    Dialogue()->TouchRestart();
    EXPECT_TRUE(Dialogue()->Typing()) << "typed again";
    EXPECT_TRUE(Until([&] { return std::ranges::count(played, voice) == 2; })) << "heard again";

    Next();
    EXPECT_EQ(Dialogue()->CurrentRow().Id, 100102);
    Next();
    EXPECT_EQ(Dialogue()->CurrentRow().Id, 100103);
    UntilLineReady();
    Dialogue()->TouchNextLine();
    Dialogue()->TouchNextLine();  // pressed again while the box slides out
    EXPECT_TRUE(Until([&] { return ends > 0; }));
    EXPECT_EQ(Dialogue(), nullptr);
    // Sixty more steps give a second end, from the second press, time to arrive before the count
    // is checked.
    loop.Steps(60);
    EXPECT_EQ(ends, 1);
}

TEST_F(DialoguePanelTest, AnEffectNamedByConsecutiveLinesStaysOneObjectUntilALineNamesNone) {
    // Group 17001: lines 1 to 4 name FX_Leaves, line 5 names none.
    RebuildOn(
        LinkedTree({{"Assets/ProjectAssets/UI/Art/UIPrefab/UIDialoguePanel/FX_Leaves.prefab",
                     R"({"name": "FX_Leaves", "components": [{"type": "ParticleEmitter"}]})"}}));
    // Comes after RebuildOn, so the run starts on the tree that holds the FX_Leaves prefab.
    Open("hans", 17001);
    ASSERT_TRUE(Until([&] { return Dialogue()->Effect() != nullptr; }));
    engine::ui::Node* leaves = Dialogue()->Effect();
    EXPECT_EQ(Dialogue()->EffectName(), "FX_Leaves");
    EXPECT_EQ(leaves->Parent(), Dialogue()->FxParent);
    for (int line : {1700102, 1700103, 1700104}) {
        Next();
        ASSERT_EQ(Dialogue()->CurrentRow().Id, line);
        loop.Steps(5);
        EXPECT_EQ(Dialogue()->Effect(), leaves) << "the same object on line " << line;
    }
    Next();
    EXPECT_EQ(Dialogue()->CurrentRow().Id, 1700105);
    EXPECT_EQ(Dialogue()->Effect(), nullptr);
    EXPECT_EQ(Dialogue()->FxParent->ChildCount(), 0u) << "removed, not hidden";
}

TEST_F(DialoguePanelTest, AGroupTheTablesLackEndsAtOnceWithALogLine) {
    // Open returns through its end branch here, since no row is ever shown.
    Open("hans", 99001);
    EXPECT_TRUE(Until([&] { return ends == 1; }));
    EXPECT_TRUE(Logged("Dialogue group 99001 not played"));
    EXPECT_EQ(Dialogue(), nullptr);
}

}  // namespace
}  // namespace sprout::test
