// The auditory level on the whole module with a tone microphone and the speech routes' test
// double answering scripted texts: the practice stage with its guides, the adaptive groups by
// age, the exact record the host receives, and a skipped item.
#include <nlohmann/json.hpp>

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

class HearingLevelTest : public LevelTest {
  protected:
    void AddOptions(SproutApp::Options& options) override {
        options.microphone = std::make_unique<ToneMicrophone>(loop.loop);
        options.apiBaseUrl = service.BaseUrl();
    }
    UILevel_1_1* Level() { return app->Panels().GetPanel<UILevel_1_1>(); }

    void OpenHearing(int age) {
        StartRun("en", "hearing");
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
        return Reach([&] { return Level() && Level()->NowTopicType() == type; });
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
        for (const int d : digits)
            words += (words.empty() ? "" : " ") + std::string(kWords[d]);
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
        if (InPractice())
            EXPECT_TRUE(Reach([&] { return GuidePointing(); })) << "the guide points at play";
        else
            TapThroughStories();
        service.QueueTranscripts({Spoken(right)});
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
            CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / "en", shot_);
            shot_.clear();
        }
        TapThroughStories();
        Click("Common/UILevel_1_1/Normal/NextButton");
        return extracted;
    }

    SpeechServiceDouble service;
    std::string shot_;  // the screen to keep at the next heard answer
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

}  // namespace
}  // namespace sprout::test
