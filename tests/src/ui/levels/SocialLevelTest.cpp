// The social level on the whole module: from the host's "social" to its "answer" with the record
// exactly as sent, each question's story before its card, answers scored by their rank whatever
// their place after the shuffle, a second tap on a card that is leaving counting nothing, a
// restart at every stage resuming where the child was, saved records that do not fit, and a
// missing scene.
#include "engine/store/MemoryStore.h"
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/architecture/storage/StorageGameLevelDataUtility.h"
#include "src/config/TopicLevel6Config.h"
#include "src/ui/levels/level_1_6/UILevel_1_6.h"
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"
#include "src/ui/toolkit/Utils.h"
#include "tests/src/ui/levels/LevelFixture.h"

namespace sprout::test {
namespace {

// Plays the social level by the ids of the answer buttons, which stand for an answer's rank and
// not its place, and checks what the taps leave in the log, the model and the sent record.
// UntilAsking brings a test to a waiting card, Tap answers it and Points tells what that id is
// worth, so expected scores do not depend on the shuffle. Tests of a saved state either answer
// some questions and restart, or put a record in place before the level opens. Question indexes
// and button ids count from 0, the answer numbers in the record from 1.
constexpr int kQuestions = 7;

class SocialLevelTest : public LevelTest {
  protected:
    UILevel_1_6* Level() { return app->Panels().GetPanel<UILevel_1_6>(); }
    // Needs an open panel, as Level() is dereferenced unchecked.
    UILevel_1_6_Normal& Task() { return *Level()->Normal; }
    void OpenSocial() {
        OpenHostLevel("en", "social");
        ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000))
            << "the level";
    }
    // Through the question's story until its card waits for an answer.
    void UntilAsking(int index) {
        // Stories and waiting alternate, because a card may come up some time after its story
        // ends. Twenty rounds bound the loop, so a card that does not come fails below instead of
        // hanging the test. The level must already be open, as the wait inside calls Task()
        // unchecked.
        for (int round = 0; round < 20 && !(Level() && Task().Asking()); ++round) {
            TapThroughStories(400);
            Until([&] { return Task().Asking(); }, 60);
        }
        ASSERT_TRUE(Task().Asking()) << "question " << index;
        // Guards against a card of another question, for example when the last answer did not
        // count.
        ASSERT_EQ(Task().NowIdx(), index);
    }
    // The id of the button shown highest on the card.
    int TopButton() {
        // World y grows upward here, so the largest y is the top button. The start value lies far
        // below the canvas, so the first button replaces it; on equal heights the lower id stays.
        int top = -1;
        float y = -1e9f;
        for (int id = 0; id < 4; ++id) {
            const float at = Task().AnswerButton(id)->WorldRect().y;
            if (at > y) {
                y = at;
                top = id;
            }
        }
        return top;
    }
    // Clicks the component found by id, so it does not matter where the shuffle put the button. No
    // frame runs in between, so two calls in a row fall into the same frame.
    void Tap(int id) { Task().AnswerButton(id)->GetComponent<engine::ui::Button>()->Click(); }
    // The id is the rank: 0 is the best answer with 3 points, then 2, 1 and 0.
    static int Points(int id) { return id == 0 ? 3 : id == 1 ? 2 : id == 2 ? 1 : 0; }
};

TEST_F(SocialLevelTest, FromTheHostsCodeToItsAnswer) {
    OpenSocial();
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 12001 plays"); }));
    int expected = 0;
    std::vector<int> chosen;
    for (int index = 0; index < kQuestions; ++index) {
        UntilAsking(index);
        // Each question has its own story group, 13001 for index 0 up to 13007 for index 6; 12001
        // is the introduction before them.
        EXPECT_TRUE(Logged("Dialogue group " + std::to_string(13001 + index) + " plays"));
        // The visually first answer scores by its own rank, not by its place.
        const int id = index == 0 ? TopButton() : index % 4;
        chosen.push_back(id);
        expected += Points(id);
        Tap(id);
        // Another id than the first, wrapping from 3 to 0, so a tap that wrongly counted would
        // show in the chosen answers or the score.
        Tap((id + 1) % 4);  // a second tap while the card leaves
        // Checked without a wait, so the line has to be written by the tap itself.
        EXPECT_TRUE(
            Logged("点击答案 " + std::to_string(id) + " 得分 " + std::to_string(Points(id))));
    }
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    const auto record = Answers().at(0);
    EXPECT_EQ(record["scaleCode"], "social");
    // Questions 1 to 6 take ids 1, 2, 3, 0, 1 and 2, worth 2 + 1 + 0 + 3 + 2 + 1 = 9. The first
    // adds 0 to 3, by what the shuffle put on top.
    EXPECT_EQ(record["score"], expected);
    ASSERT_EQ(record["questions"].size(), static_cast<size_t>(kQuestions));
    for (int index = 0; index < kQuestions; ++index) {
        SCOPED_TRACE(index);
        const auto& q = record["questions"][static_cast<size_t>(index)];
        const auto& row = TopicLevel6Config::FindByID(index);
        EXPECT_EQ(q["title"], row.TopicStr);
        EXPECT_EQ(q["titleHant"], row.TopicStr);
        // The record counts answers from 1, so id 0 is sent as 1, again as a number here and as
        // text in "answer".
        EXPECT_EQ(q["selected"], chosen[static_cast<size_t>(index)] + 1);
        EXPECT_EQ(q["answer"], std::to_string(chosen[static_cast<size_t>(index)] + 1));
        EXPECT_EQ(q["score"], Points(chosen[static_cast<size_t>(index)]));
        ASSERT_EQ(q["options"].size(), 4u);
        // The options are sent by rank, with 3, 2, 1 and 0 points, not in the order the card
        // showed them.
        for (int rank = 0; rank < 4; ++rank)
            EXPECT_EQ(q["options"][static_cast<size_t>(rank)]["score"], Points(rank));
    }
    EXPECT_TRUE(Logged("Level6 社交能力:{\"scaleCode\":\"social\""));
    EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), std::to_string(expected));
    const auto screens = std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / "en";
    loop.Steps(5);
    CheckScreen(screens, "social-end");
}

TEST_F(SocialLevelTest, TheCardIsReadAloudFromTheTopDownAndAnAnswerSilencesIt) {
    OpenSocial();
    UntilAsking(0);
    // The buttons from the top down, by their ids.
    std::vector<int> order = {0, 1, 2, 3};
    // Sorts by falling y, so order[0] is the top button and order[3] the bottom one.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return Task().AnswerButton(a)->WorldRect().y > Task().AnswerButton(b)->WorldRect().y;
    });
    // Builds the end of a clip's name from question and id, for example Level6_Answer_0_2_en.mp3
    // for id 2 of the first question.
    const auto clip = [](int question, int id) {
        return "Level6_Answer_" + std::to_string(question) + "_" + std::to_string(id) + "_en.mp3";
    };
    // Position of the first matching clip in the list of played ones, or -1 if it was not played.
    // Only the end of the name is compared, so the folder does not matter.
    const auto playedIndex = [&](const std::string& name) {
        for (std::size_t i = 0; i < played.size(); ++i)
            if (played[i].ends_with(name))
                return static_cast<int>(i);
        return -1;
    };
    // The bottom answer is read last, so once it has been played the whole order can be compared
    // without further waits.
    ASSERT_TRUE(Until([&] { return playedIndex(clip(0, order[3])) >= 0; }, 3000))
        << "the last answer is read";
    int previous = playedIndex("Level6_Topic_0_en.mp3");
    ASSERT_GE(previous, 0) << "the question first";
    // Each clip must come later than the one before it. One that was not played gives -1 and fails
    // as well, since previous starts at 0 or more.
    for (int id : order) {
        const int at = playedIndex(clip(0, id));
        EXPECT_GT(at, previous) << "answer " << id << " in its place on the card";
        previous = at;
    }
    Tap(order[0]);
    // The first frame the next card waits, while its question is still heard.
    ASSERT_TRUE(TapThroughStories(6000, [&] { return Task().NowIdx() == 1 && Task().Asking(); }));
    ASSERT_TRUE(Task().Asking());
    Tap(2);
    ASSERT_TRUE(Until([&] { return Task().NowIdx() == 2; }));
    // Leaves time for answer clips still in line to be played; checking at once would pass even if
    // they came later.
    loop.Steps(200);
    for (int id = 0; id < 4; ++id)
        EXPECT_LT(playedIndex(clip(1, id)), 0) << "answered: nothing more of that card is read";
}

TEST_F(SocialLevelTest, FreeModeEndsOnTheMapWithTheLevelPassedAndItsReturnStory) {
    StartRun("en");
    HomeToMap();
    app->Panels().GetPanel<UIMainPanel>()->JoinLevel(6001);
    ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000));
    for (int index = 0; index < kQuestions; ++index) {
        UntilAsking(index);
        // Id 1 is worth 2 points, so seven questions give the 14 expected below.
        Tap(1);
    }
    ASSERT_TRUE(Until([&] { return Level()->Skeleton().End->Owner().ActiveSelf(); }));
    EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), "14");
    Click("Common/UILevel_1_6/HomeButton");
    ASSERT_TRUE(Until([&] { return Logged("Dialogue group 14001 plays"); }, 6000))
        << "the map plays the town's return story";
    EXPECT_EQ(Progress().PassLevels, std::vector<int>{6001});
    EXPECT_FALSE(app->Panels().IsOpen<UILevel_1_6>());
    EXPECT_FALSE(SentCode("back")) << "free mode stays in the module";
}

// A restart at each stage: the module goes after `answered` answers, in the story before the next
// question or with its card waiting.
struct ResumeCase {
    // Used as the test's name, so it has to be unique in the suite. The reasoning tests have a
    // ResumeCase of their own; the unnamed namespaces keep the two apart.
    const char* name;
    int answered;
    // Has no effect when all questions are answered, as that case is tested first.
    bool inTheStory;
};
class SocialResumeTest : public SocialLevelTest,
                         public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(SocialResumeTest, ARestartResumesWhereTheChildWasWithTheEarlierPoints) {
    const auto [name, answered, inTheStory] = GetParam();
    // Every answer rank in turn: 3 + 2 + 1 + 0 + 3 + 2 + 1 points.
    const auto choice = [](int index) { return index % 4; };
    // The store has to be kept from the start, or Restart would find no answers to resume from.
    MakeAppOnKeptStore();
    OpenSocial();
    for (int index = 0; index < answered; ++index) {
        UntilAsking(index);
        // Both rows with two answers pass here and write the same shot of the second question's
        // card.
        if (index == 1 && answered == 2)
            CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / "en",
                        "social-question-2");
        Tap(choice(index));
    }
    if (answered == kQuestions) {
        ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    } else if (inTheStory) {
        // With nothing answered the first story is the introduction; after two answers it is
        // 13003, the third question's own.
        const int group = answered == 0 ? 12001 : 13001 + answered;
        ASSERT_TRUE(
            Until([&] { return Logged("Dialogue group " + std::to_string(group) + " plays"); }));
    } else {
        UntilAsking(answered);
    }

    Restart();
    if (answered == kQuestions) {
        // OpenSocial would wait for an active task, but a finished level shows its end screen, so
        // this waits for the result instead.
        OpenHostLevel("en", "social");
        ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 6000));
        EXPECT_TRUE(Level()->Skeleton().End->Owner().ActiveSelf()) << "the end screen again";
        EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), "12");
    } else {
        OpenSocial();
        if (answered == 0)
            EXPECT_TRUE(Until([&] { return Logged("Dialogue group 12001 plays"); }))
                << "nothing answered: the introduction again";
        UntilAsking(answered);
        // The introduction played before the restart, so this relies on Logged seeing only the
        // lines since then.
        if (answered > 0)
            EXPECT_FALSE(Logged("Dialogue group 12001 plays")) << "no introduction on a resume";
        EXPECT_TRUE(Logged("Dialogue group " + std::to_string(13001 + answered) + " plays"))
            << "the question's own story again";
        // The first round finds its card already waiting, so UntilAsking returns at once and only
        // checks the index again.
        for (int index = answered; index < kQuestions; ++index) {
            UntilAsking(index);
            Tap(choice(index));
        }
        ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    }
    ASSERT_EQ(Answers().size(), 1u);
    // With two answered, 3 + 2 points come from before the restart and 1 + 0 + 3 + 2 + 1 = 7 from
    // after it.
    EXPECT_EQ(Answers()[0]["score"], 12) << "the points before the restart count";
    for (int index = 0; index < kQuestions; ++index)
        EXPECT_EQ(Answers()[0]["questions"][static_cast<size_t>(index)]["selected"],
                  choice(index) + 1)
            << index;
}

INSTANTIATE_TEST_SUITE_P(Stages, SocialResumeTest,
                         ::testing::Values(ResumeCase{"inTheIntroduction", 0, true},
                                           ResumeCase{"atTheFirstQuestion", 0, false},
                                           ResumeCase{"inTheThirdQuestionsStory", 2, true},
                                           ResumeCase{"atTheThirdQuestion", 2, false},
                                           ResumeCase{"atTheLastQuestion", 6, false},
                                           ResumeCase{"onTheEndScreen", kQuestions, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Saved records that do not fit start the level afresh with a log line.
struct BadRecordCase {
    const char* name;
    int nowIdx;
    // Key of the single entry put into TopicScore; questions have keys 0 to 6.
    int question;
    // Points stored under that key; an answer is worth 0 to 3.
    int points;
    float score;
};
class SocialBadRecordTest : public SocialLevelTest,
                            public ::testing::WithParamInterface<BadRecordCase> {};

TEST_P(SocialBadRecordTest, StartsAfreshWithALogLine) {
    const auto& bad = GetParam();
    StartRun("en", "social");
    // A reference into the model, so the record is in place when HomeToMapStart leads into the
    // level.
    auto& data = OrrinArchitecture::Get<ILevel_1_6_Model>().LevelData();
    data.NowIdx = bad.nowIdx;
    data.TopicScore = std::map<int, int>{{bad.question, bad.points}};
    Topics topics;
    topics.scaleCode = "social";
    topics.score = bad.score;
    topics.questions = std::vector<Questions>(kQuestions);
    data.SocializeTopics = topics;
    HomeToMapStart();
    ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000));
    EXPECT_TRUE(Logged("the saved record does not fit"));
    EXPECT_EQ(Task().NowIdx(), 0);
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 12001 plays"); }));
}

// Each row has one value out of range: position 9 or -1, question 7, which is the first past the
// last index 6, points 5 or -1, and a score of -4.
INSTANTIATE_TEST_SUITE_P(Records, SocialBadRecordTest,
                         ::testing::Values(BadRecordCase{"pastTheEnd", 9, 0, 3, 0},
                                           BadRecordCase{"negativeQuestion", -1, 0, 3, 0},
                                           BadRecordCase{"questionOutside", 2, 7, 3, 0},
                                           BadRecordCase{"fivePoints", 2, 1, 5, 0},
                                           BadRecordCase{"negativePoints", 2, 1, -1, 0},
                                           BadRecordCase{"negativeScore", 2, 1, 2, -4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocialLevelTest, AStoredRecordThatIsNotJsonStartsTheLevelAfresh) {
    auto store = std::make_unique<engine::MemoryStore>();
    store->SetString("game_version", "1.0.4");
    store->SetString("lumo_testId", "run-1");
    // An array that is not closed, so parsing itself fails, unlike the records above, which can be
    // read but do not fit.
    store->SetString(StorageGameLevelDataUtility::KeyName(
                         StorageGameLevelDataUtility::StorageKeys::Level_1_6_Data),
                     "[1, 2");
    MakeApp(std::move(store));
    OpenSocial();
    EXPECT_TRUE(Logged("Level 1_6: stored record"));
    EXPECT_EQ(Task().NowIdx(), 0);
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 12001 plays"); }));
}

TEST_F(SocialLevelTest, AMissingScenePictureIsNamedAndTheQuestionCanStillBeAnswered) {
    // The first question's scene, read from the table as built (the tables load with the module).
    std::ifstream table(std::filesystem::path(SPROUT_ASSETS_DIR) /
                        "Resources/Serialization/TopicLevel6Config.json");
    // Taken from the table and not written out here, so the test still removes the right picture
    // when the first question gets another scene.
    const std::string scene = nlohmann::json::parse(table).at(0).at("BgPath");
    const std::string missing = std::string(Utils::kDialogueBgFolder) + scene + ".png";
    // The null entry leaves this picture out of the tree. The rebuild has to come before the level
    // is opened.
    RebuildOn(LinkedTree({{missing.c_str(), nullptr}}));
    OpenSocial();
    UntilAsking(0);
    EXPECT_TRUE(Logged(missing));
    Tap(1);
    ASSERT_TRUE(Until([&] { return Task().NowIdx() == 1; }));
    // Id 1 is the second rank and worth 2 points, so the answer was stored under question 0
    // despite the gap.
    EXPECT_EQ(OrrinArchitecture::Get<ILevel_1_6_Model>().LevelData().TopicScore->at(0), 2);
}

}  // namespace
}  // namespace sprout::test
