// The auditory level on the whole module with a tone microphone and the speech routes' test
// double answering scripted texts: the practice stage with its guides, the adaptive groups by
// age, the exact record the host receives, and a skipped item.
#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/IUserModel.h"
#include "src/ui/levels/level_1_1/UILevel_1_1.h"
#include "tests/src/services/SpeechServiceDouble.h"
#include "tests/src/services/ToneMicrophone.h"
#include "tests/src/ui/levels/LevelFixture.h"

namespace sprout::test {
namespace {

using TopicType = UILevel_1_1::TopicType;
using Stage = UILevel_1_1::LevelStata;

const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                              "five", "six", "seven", "eight", "nine"};

const char* const kChineseWords[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

class HearingLevelTest : public LevelTest {
  protected:
    void AddOptions(SproutApp::Options& options) override {
        options.microphone = std::make_unique<ToneMicrophone>(loop.loop);
        options.apiBaseUrl = service->BaseUrl();
    }
    UILevel_1_1* Level() { return app->Panels().GetPanel<UILevel_1_1>(); }

    void OpenHearing(int age, const std::string& lang = "en") {
        StartRun(lang, "hearing");
        User().Age = age;
        HomeToMapStart();
        ASSERT_TRUE(Until([&] { return Level() != nullptr; }, 6000)) << "the level";
    }
    // Taps through stories and guide dialogs until `done`; bounded by wall time too, since
    // clips and pictures load on workers.
    bool Reach(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            TapThroughStories(100, done);
            Until(done, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool ReachType(TopicType type) {
        return Reach(
            [&] { return Level() && Level()->Started() && Level()->NowTopicType() == type; });
    }
    // What the child says for the item on show: right, or with its first digit changed.
    std::string Spoken(bool right) {
        auto digits = Level()->CurrentTopic();
        if (Level()->NowLevel() == Stage::GuideCountBackwards ||
            Level()->NowLevel() == Stage::CountBackwards)
            std::reverse(digits.begin(), digits.end());
        if (!right)
            digits[0] = digits[0] % 9 + 1 == digits[0] ? 1 : digits[0] % 9 + 1;
        std::string words;
        for (const int d : digits) {
            if (GameConfig::GameLanguage == GameLanguage::EN)
                words += (words.empty() ? "" : " ") + std::string(kWords[d]);
            else
                words += kChineseWords[d];
        }
        return words;
    }
    bool GuidePointing() {
        auto* guide = app->Panels().GetPanel<UILevel_GuidePanel>();
        return guide && guide->CurrentRow().GuideAction == "Point";
    }
    bool InPractice() {
        return Level()->NowLevel() == Stage::GuideOrdinalNumber ||
               Level()->NowLevel() == Stage::GuideCountBackwards;
    }
    // The answer travels on wall time: small steps with a little sleep, so that the 15-second
    // guard of the clock does not run out before a loopback answer.
    bool UntilHeard() {
        for (int frame = 0; frame < 3000 && Level()->NowTopicType() == TopicType::IdentifyAudio;
             ++frame) {
            loop.Step(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Level()->NowTopicType() == TopicType::Next;
    }
    // One item from its play button to the next one, as a child plays it (in practice the
    // guide's lines first, then what its pointer shows); the digits heard are returned.
    std::string AnswerItem(bool right) {
        EXPECT_TRUE(ReachType(TopicType::Wait)) << "the item waits to be played";
        if (InPractice()) {
            EXPECT_TRUE(Reach([&] { return GuidePointing(); })) << "the guide points at play";
            if (!shot_.empty()) {
                loop.Steps(20);
                CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / shotFolder_,
                            "hearing-guide");
            }
        } else
            TapThroughStories();
        if (service)
            service->QueueTranscripts({Spoken(right)});
        Click("Common/UILevel_1_1/Normal/StartPlayButton");
        EXPECT_TRUE(ReachType(TopicType::Recording)) << "the digits were played";
        if (InPractice())
            EXPECT_TRUE(Reach([&] { return GuidePointing(); })) << "the guide points at stop";
        Click("Common/UILevel_1_1/Normal/RecordingButton");
        loop.Steps(20, 0.1);
        Click("Common/UILevel_1_1/Normal/RecordingStopButton");
        EXPECT_TRUE(UntilHeard()) << "the answer was heard";
        const std::string extracted = Level()->ExtractDigitsText();
        if (!shot_.empty()) {
            loop.Steps(5);
            CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / shotFolder_, shot_);
            shot_.clear();
        }
        TapThroughStories();
        Click("Common/UILevel_1_1/Normal/NextButton");
        return extracted;
    }

    std::unique_ptr<SpeechServiceDouble> service = std::make_unique<SpeechServiceDouble>();
    std::string shot_;  // the screen to keep at the next heard answer
    std::string shotFolder_ = "en";
};

TEST_F(HearingLevelTest, AFiveYearOldsWholeLevelSendsTheRecordTheRulesGive) {
    OpenHearing(5);
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 1001 plays"); }, 3000));
    // Practice: the guide points at play, waits for the digits, then points at stop.
    AnswerItem(true);
    EXPECT_TRUE(Logged("Guide 教程结束了 教程组id： 1001"));
    // The practice item 1 2 3 was heard as three English digit clips, in order.
    std::vector<std::string> digits;
    for (const auto& clip : played)
        if (clip.find("Level_1_1/") != std::string::npos)
            digits.push_back(clip.substr(clip.rfind('/') + 1));
    EXPECT_EQ(digits, (std::vector<std::string>{"en_1.mp3", "en_2.mp3", "en_3.mp3"}));
    EXPECT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::OrdinalNumber; }))
        << "dialogue 1002 and the countdown lead to the test";
    EXPECT_EQ(Level()->NowTempTestAge(), 5);
    // Forward: length 5 (one right), 6 (both right), 7 (one right); age 8 is too far: span 7.
    std::vector<std::pair<std::vector<int>, std::string>> asked;
    shot_ = "hearing-heard";
    for (const bool right : {true, false, true, true, true, false}) {
        const auto topic = Level()->CurrentTopic();
        asked.push_back({topic, AnswerItem(right)});
    }
    EXPECT_EQ(asked[0].first.size(), 5u);
    EXPECT_EQ(asked[2].first.size(), 6u);
    EXPECT_EQ(asked[4].first.size(), 7u);
    EXPECT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::GuideCountBackwards; }));
    AnswerItem(false);  // practice, answered wrong: guide 1005
    EXPECT_TRUE(Until([&] { return Logged("Guide 教程结束了 教程组id： 1005"); }, 3000));
    EXPECT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::CountBackwards; }));
    // Backward: length 4 and 3 both wrong, 2 one right; no way back up: span 2.
    for (const bool right : {false, false, false, false, true, false}) {
        const auto topic = Level()->CurrentTopic();
        asked.push_back({topic, AnswerItem(right)});
    }
    EXPECT_EQ(asked[6].first.size(), 4u);
    EXPECT_EQ(asked[8].first.size(), 3u);
    EXPECT_EQ(asked[10].first.size(), 2u);
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 3000));
    EXPECT_TRUE(Logged("Level1 正数:7 倒数:2 平均:4"));
    const auto record = Answers().at(0);
    EXPECT_EQ(record["scaleCode"], "hearing");
    EXPECT_EQ(record["score"], 4);
    ASSERT_EQ(record["questions"].size(), 12u);
    const std::vector<int> scores = {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0};
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& q = record["questions"][i];
        std::string title;
        for (const int d : asked[i].first)
            title += std::to_string(d);
        EXPECT_EQ(q["title"], title);
        EXPECT_EQ(q["titleEn"], title);
        EXPECT_EQ(q["answer"], asked[i].second);
        EXPECT_EQ(q["score"], scores[i]);
        EXPECT_EQ(q["options"], nlohmann::ordered_json::array());
    }
    EXPECT_EQ(Level()->NowTopicType(), TopicType::End);
    EXPECT_TRUE(Level()->Skeleton().End->Owner().ActiveSelf());
    EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), "4");
}

// The practice stage's guide and a heard answer in each language, written for the eye.
class HearingScreensTest : public HearingLevelTest,
                           public ::testing::WithParamInterface<Language> {};

TEST_P(HearingScreensTest, TheGuideAndAHeardAnswer) {
    shotFolder_ = GetParam().voice;
    OpenHearing(6, GetParam().host);
    shot_ = "hearing-heard";
    const std::string heard = AnswerItem(true);
    EXPECT_EQ(heard, "123");
    EXPECT_TRUE(shot_.empty()) << "both screens were taken";
}

INSTANTIATE_TEST_SUITE_P(Languages, HearingScreensTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.voice); });

// The adaptive rule for other ages: the lengths asked item by item, the spans and the score.
struct AgeCase {
    const char* name;
    int age;
    int testAge;
    std::vector<bool> forward;
    std::vector<std::size_t> forwardLengths;
    std::vector<bool> backward;
    std::vector<std::size_t> backwardLengths;
    int forwardSpan;
    int backwardSpan;
    int score;
};
class HearingAgeTest : public HearingLevelTest, public ::testing::WithParamInterface<AgeCase> {
  protected:
    // Answers the stage's items as `answers` says, then returns the lengths asked.
    std::vector<std::size_t> PlayStage(Stage stage, const std::vector<bool>& answers) {
        EXPECT_TRUE(Reach([&] { return Level()->NowLevel() == stage; }));
        std::vector<std::size_t> lengths;
        for (const bool right : answers) {
            lengths.push_back(Level()->CurrentTopic().size());
            AnswerItem(right);
        }
        return lengths;
    }
};

TEST_P(HearingAgeTest, WalksTheGroupsTheRuleGivesAndScoresTheSpans) {
    const auto& c = GetParam();
    OpenHearing(c.age);
    AnswerItem(true);
    EXPECT_EQ(PlayStage(Stage::OrdinalNumber, c.forward), c.forwardLengths);
    EXPECT_TRUE(Logged("Level1 听知觉 正数InitData _nowTempTestAge:" + std::to_string(c.testAge)));
    EXPECT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::GuideCountBackwards; }));
    AnswerItem(true);
    EXPECT_EQ(PlayStage(Stage::CountBackwards, c.backward), c.backwardLengths);
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 3000)) << "the level ended";
    EXPECT_TRUE(Logged(
        fmt::format("Level1 正数:{} 倒数:{} 平均:{}", c.forwardSpan, c.backwardSpan, c.score)));
    EXPECT_TRUE(Logged(fmt::format("Level1 听知觉 实际年龄:{}", c.testAge)));
    EXPECT_EQ(Answers()[0]["score"], c.score);
    EXPECT_EQ(Answers()[0]["questions"].size(), c.forward.size() + c.backward.size());
}

INSTANTIATE_TEST_SUITE_P(
    Ages, HearingAgeTest,
    ::testing::Values(
        // No valid birthday counts as 3: both stages fail at once and fall back to age 3's group.
        AgeCase{"noBirthday", -1, 3, {false, false}, {3, 3}, {false, false}, {2, 2}, 3, 2, 2},
        // 20 counts as 15: forward cannot go up; backward steps down to 14 (the same length 8)
        // and 13 (length 7), then stops two years away without a pass.
        AgeCase{"twenty",
                20,
                15,
                {true, true},
                {10, 10},
                {false, false, false, false, false, false},
                {8, 8, 8, 8, 7, 7},
                10,
                7,
                8},
        // Five: forward fails 5, 4 and 3 (the span falls back to 3); backward passes 4 twice
        // (ages 5 and 6 share it), fails 5, and does not return.
        AgeCase{"fiveGoesDown",
                5,
                5,
                {false, false, false, false, false, false},
                {5, 5, 4, 4, 3, 3},
                {true, true, true, true, false, false},
                {4, 4, 4, 4, 5, 5},
                3,
                4,
                3},
        // Six: forward 6 passes, 7 fails; backward 4 passes, 5 passes at 7 and again at 8, then
        // fails two years up.
        AgeCase{"six",
                6,
                6,
                {true, true, false, false},
                {6, 6, 7, 7},
                {true, false, true, true, false, false},
                {4, 4, 5, 5, 5, 5},
                6,
                5,
                5},
        // Nine: forward 7 fails at 9, passes at 8 (the same length) and ends below the age;
        // backward 5 and 6 pass up to 11, where 12 would be too far.
        AgeCase{"nine",
                9,
                9,
                {false, false, false, true},
                {7, 7, 7, 7},
                {true, true, true, false, true, true},
                {5, 5, 6, 6, 6, 6},
                7,
                6,
                6},
        // Seven: length 7 three times forward (ages 7, 8 and 9), length 5 three times backward.
        AgeCase{"sevenKeepsPassing",
                7,
                7,
                {true, false, false, true, true, false},
                {7, 7, 7, 7, 7, 7},
                {false, true, true, false, true, true},
                {5, 5, 5, 5, 5, 5},
                7,
                5,
                6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HearingLevelTest, ASkippedItemIsRecordedOnceWithNoAnswer) {
    OpenHearing(6);
    AnswerItem(true);
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::OrdinalNumber; }));
    ASSERT_TRUE(ReachType(TopicType::Wait));
    const auto topic = Level()->CurrentTopic();
    Click("Common/UILevel_1_1/Normal/StartPlayButton");
    ASSERT_TRUE(ReachType(TopicType::Recording));
    Click("Common/UILevel_1_1/Normal/JumpButton");
    EXPECT_TRUE(driver->IsActive("Common/UILevel_1_1/JumpPanel"));
    Click("Common/UILevel_1_1/JumpPanel/JumpPanelJumpButton");
    EXPECT_FALSE(driver->IsActive("Common/UILevel_1_1/JumpPanel"));
    EXPECT_EQ(Level()->NowTopicType(), TopicType::Wait) << "the next item at once";
    const auto& questions =
        *OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData().OrdinalNumberTopics->questions;
    ASSERT_EQ(questions.size(), 1u);
    std::string title;
    for (const int d : topic)
        title += std::to_string(d);
    EXPECT_EQ(questions[0].title, title);
    EXPECT_EQ(questions[0].answer, "");
    EXPECT_EQ(questions[0].score, 0);
}

TEST_F(HearingLevelTest, ARestartResumesAtTheSameItemWithTheSameTestAge) {
    MakeAppOnKeptStore();
    OpenHearing(5);
    AnswerItem(true);
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::OrdinalNumber; }));
    for (const bool right : {true, false, true})
        AnswerItem(right);
    ASSERT_TRUE(ReachType(TopicType::Wait));
    const auto topic = Level()->CurrentTopic();
    ASSERT_EQ(Level()->NowTempTestAge(), 6);

    Restart();
    OpenHearing(5);
    ASSERT_TRUE(ReachType(TopicType::Wait));
    EXPECT_EQ(Level()->NowLevel(), Stage::OrdinalNumber);
    EXPECT_EQ(Level()->CurrentTopic(), topic) << "the same item";
    EXPECT_EQ(Level()->NowTempTestAge(), 6) << "the same test age";
    EXPECT_FALSE(Logged("Dialogue group 1001 plays")) << "no practice again";
    EXPECT_EQ(driver->ReadText("Common/UILevel_1_1/Normal/Progress/ProgressText"), "2 / 20");
    for (const bool right : {true, true, false})
        AnswerItem(right);
    // Backward practice, then a restart in it: its opening dialogue plays again.
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::GuideCountBackwards; }));
    ASSERT_TRUE(Until([&] { return Logged("Dialogue group 2001 plays"); }, 3000));
    Restart();
    OpenHearing(5);
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 2001 plays"); }, 3000));
    AnswerItem(true);
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::CountBackwards; }));
    for (const bool right : {true, true, true, true, true, true}) {
        if (!Answers().empty())
            break;
        AnswerItem(right);
    }
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 3000));
    const auto record = Answers()[0];
    // Forward: 5 (right, wrong), 6 (right, right), 7 (right, wrong); backward from 4 up to 6.
    EXPECT_TRUE(Logged("Level1 正数:7 倒数:")) << "the answers before the restarts count";
    EXPECT_EQ(record["questions"][0]["score"], 1);
    EXPECT_EQ(record["questions"][1]["score"], 0);
    EXPECT_GE(record["questions"].size(), 8u);
}

TEST_F(HearingLevelTest, AGameServerThatGoesAwayGivesEmptyAnswersAndTheLevelStillEnds) {
    OpenHearing(4);
    AnswerItem(true);
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::OrdinalNumber; }));
    service.reset();  // the game server is gone for the rest of the level
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(AnswerItem(true), "") << "forward item " << item << ": nothing heard";
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::GuideCountBackwards; }));
    EXPECT_EQ(AnswerItem(true), "");
    ASSERT_TRUE(Reach([&] { return Level()->NowLevel() == Stage::CountBackwards; }));
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(AnswerItem(true), "") << "backward item " << item << ": nothing heard";
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 3000)) << "the level ended";
    const auto record = Answers()[0];
    EXPECT_EQ(record["scaleCode"], "hearing");
    for (const auto& question : record["questions"]) {
        EXPECT_EQ(question["answer"], "");
        EXPECT_EQ(question["score"], 0);
    }
    // Four fails twice at 4 and 3 forward, at 3 and 2 backward: the spans of age 3's groups.
    EXPECT_TRUE(Logged("Level1 正数:3 倒数:2 平均:2"));
}

struct HearingBadRecordCase {
    const char* name;
    int stage;
    int group;
    int item;
    int testAge;
};
class HearingBadRecordTest : public HearingLevelTest,
                             public ::testing::WithParamInterface<HearingBadRecordCase> {};

TEST_P(HearingBadRecordTest, StartsAfreshWithALogLine) {
    const auto& c = GetParam();
    StartRun("en", "hearing");
    User().Age = 5;
    auto& data = OrrinArchitecture::Get<ILevel_1_1_Model>().LevelData();
    data.NowLevelIdx = static_cast<Stage>(c.stage);
    data.NowTopicGroupIdx = c.group;
    data.NowTopicIdx = c.item;
    data.NowTopicNum = 3;
    data.NowTempTestAge = c.testAge;
    HomeToMapStart();
    ASSERT_TRUE(Until([&] { return Level() != nullptr; }, 6000));
    EXPECT_TRUE(Until([&] { return Logged("the saved record does not fit"); }, 3000));
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 1001 plays"); }, 3000));
    EXPECT_EQ(Level()->NowLevel(), Stage::GuideOrdinalNumber);
}

INSTANTIATE_TEST_SUITE_P(Records, HearingBadRecordTest,
                         ::testing::Values(HearingBadRecordCase{"stage", 9, 0, 0, 5},
                                           HearingBadRecordCase{"groupPastTheEnd", 1, 10, 0, 5},
                                           HearingBadRecordCase{"negativeItem", 3, 0, -1, 5},
                                           HearingBadRecordCase{"itemPastTheGroup", 1, 2, 2, 5},
                                           HearingBadRecordCase{"testAge", 1, 2, 0, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sprout::test
