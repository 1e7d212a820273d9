// The reasoning level on the whole module: from the host's "rpm" to its "answer" with the record
// exactly as sent, the first item's story, guide and feedback, six or eight answers by set, a
// double tap that counts once, resuming after a restart at every stage, the end screen again,
// and saved records that do not fit.
#include "engine/store/MemoryStore.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/architecture/storage/StorageGameLevelDataUtility.h"
#include "src/config/TopicsData.h"
#include "src/ui/levels/level_1_4/UILevel_1_4.h"
#include "src/ui/levels/level_1_4/UILevel_1_4_Normal.h"
#include "tests/src/ui/levels/LevelFixture.h"

namespace sprout::test {
namespace {

// Plays the reasoning level through its panels and judges it by the log, the shown texts, the
// model and the results handed to the host. UntilItemReady taps stories away and waits for loading
// to end, Choice fixes the answer for each item, and Answer joins the two. As Choice is right on
// even items and wrong on odd ones, a full run of 24 items scores 12. Tests of a saved state
// either answer up to a point and restart, or put a record in place before the level opens.
class ReasoningLevelTest : public LevelTest {
  protected:
    // Null while the panel is not open, so waits that begin before the level is up test Level()
    // first.
    UILevel_1_4* Level() { return app->Panels().GetPanel<UILevel_1_4>(); }
    // Dereferences the panel without a check, so call it after a wait, such as the one in OpenRpm,
    // has seen Level() give a panel.
    UILevel_1_4_Normal& Task() { return *Level()->Normal; }
    UIMainPanel& Map() { return *app->Panels().GetPanel<UIMainPanel>(); }
    // Waits for the current item to be up (and any story over it to end).
    void UntilItemReady() {
        // A failed ASSERT leaves this helper but not its caller, so Answer still goes on to
        // compare the index.
        ASSERT_TRUE(TapThroughStories());
        ASSERT_TRUE(Until([&] { return Level() && !Task().Loading(); }));
    }
    static const Level_1_4_Topics& Items() { return TopicsData::Level_1_4_Topics(); }
    // Goes from the position to the item's picture name and from that name to the answer, so the
    // tests follow the game's own table. Answers count from 1, like the Select buttons.
    static int Right(int index) {
        return Items().QuestionAnswer.at(Items().QuestionImgs.at(static_cast<size_t>(index)));
    }
    // Right on the even items, the next answer round on the odd ones.
    static int Choice(int index) {
        const int right = Right(index);
        if (index % 2 == 0)
            return right;
        // An item has 6 or 8 answers, so the step to the next one has to wrap at the item's own
        // count.
        const int count =
            UILevel_1_4_Normal::AnswerCount(Items().QuestionImgs.at(static_cast<size_t>(index)));
        // Gives a wrong answer whose button exists: with 6 answers, a right answer of 3 gives 3 %
        // 6 + 1 = 4, and 6 gives 6 % 6 + 1 = 1.
        return right % count + 1;
    }
    void Answer(int index) {
        UntilItemReady();
        // Compared before the tap, so a skipped or repeated item fails here and not later as a
        // wrong score.
        ASSERT_EQ(Task().NowIdx(), index);
        Click("Common/UILevel_1_4/Normal/SelectImgs/Select" + std::to_string(Choice(index)));
    }
    // Waits for the task itself to be active, which an ended level does not reach; the resume
    // test's end-screen case therefore calls OpenHostLevel directly.
    void OpenRpm() {
        OpenHostLevel("en", "rpm");
        ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000))
            << "the level";
    }
};

TEST_F(ReasoningLevelTest, FromTheHostsCodeToItsAnswer) {
    OpenRpm();
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 9001 plays"); }));
    ASSERT_TRUE(TapThroughStories());
    EXPECT_TRUE(Logged("Guide 教程结束了 教程组id： 1011"));
    const auto screens = std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / "en";
    for (int index = 0; index < UILevel_1_4_Normal::kItems; ++index) {
        // Index 12 is the first item with eight answers, so its shot shows the other set of
        // buttons. The names count from 1: index 12 becomes rpm-item-13.
        if (index == 0 || index == 12 || index == 20) {
            UntilItemReady();
            CheckScreen(screens, "rpm-item-" + std::to_string(index + 1));
        }
        Answer(index);
        if (index == 0)
            EXPECT_TRUE(Until([&] { return Logged("Dialogue group 10001 plays"); }))
                << "the first answer was right: its praise";
    }
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    const auto& record = answers[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    // The vectors compare order as well as names. These keys are not in alphabetical order, so the
    // check also needs a JSON type that keeps the order of insertion.
    EXPECT_EQ(keys, (std::vector<std::string>{"scaleCode", "score", "questions"}));
    EXPECT_EQ(record["scaleCode"], "rpm");
    // The twelve even items give one point each, the twelve odd ones none.
    EXPECT_EQ(record["score"], 12);
    ASSERT_EQ(record["questions"].size(), 24u);
    for (int index = 0; index < 24; ++index) {
        const auto& q = record["questions"][static_cast<size_t>(index)];
        SCOPED_TRACE(index);
        std::vector<std::string> fields;
        for (const auto& [key, value] : q.items())
            fields.push_back(key);
        EXPECT_EQ(fields,
                  (std::vector<std::string>{"score", "title", "titleEn", "titleHant", "answer",
                                            "answerEn", "answerHant", "selected", "options"}));
        EXPECT_EQ(q["score"], index % 2 == 0 ? 1 : 0);
        EXPECT_EQ(q["title"], Items().QuestionImgs[static_cast<size_t>(index)]);
        EXPECT_EQ(q["selected"], Choice(index));
        // The choice is sent as a number in "selected" and as text in the answer fields, for
        // example 4 and "4".
        EXPECT_EQ(q["answer"], std::to_string(Choice(index)));
        EXPECT_EQ(q["answerHant"], std::to_string(Choice(index)));
        // The key must be there, as the field list above demands, but its array has no entries.
        EXPECT_EQ(q["options"], nlohmann::ordered_json::array());
    }
    EXPECT_TRUE(Logged("Level4 逻辑能力:{\"scaleCode\":\"rpm\""));
    EXPECT_TRUE(Logged("逻辑能力分数 12"));
    EXPECT_TRUE(Level()->Skeleton().End->Owner().ActiveSelf());
    loop.Steps(5);
    CheckScreen(screens, "rpm-end");
    EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), "12");
    // Host mode: home hands back; the level is not marked passed on the map.
    Click("Common/UILevel_1_4/HomeButton");
    EXPECT_TRUE(Until([&] { return SentCode("back"); }));
    EXPECT_TRUE(Progress().PassLevels.empty());
}

// Thirteen rounds give twelve answers: the last round looks at index 12 and breaks before tapping,
// so the model still stands there when it is read below.
TEST_F(ReasoningLevelTest, SetsCDAndEOfferEightAnswersAndADoubleTapCountsOnce) {
    OpenRpm();
    ASSERT_TRUE(TapThroughStories());
    for (int index = 0; index < 13; ++index) {
        UntilItemReady();
        EXPECT_EQ(Task().ShownAnswers(), index < 12 ? 6 : 8) << index;
        if (index == 12)
            break;
        const std::string slot =
            "Common/UILevel_1_4/Normal/SelectImgs/Select" + std::to_string(Choice(index));
        Click(slot);
        if (index == 3)
            Click("Common/UILevel_1_4/Normal/SelectImgs/Select1");  // the same frame
    }
    auto& data = OrrinArchitecture::Get<ILevel_1_4_Model>().LevelData();
    // Twelve rounds must leave index 12 and twelve entries; a second tap counted as an answer of
    // its own would upset this.
    EXPECT_EQ(data.NowIdx, 12);
    EXPECT_EQ(data.TopicIsPass->size(), 12u);
    EXPECT_EQ(data.LogicalTopics->questions->at(3).selected, Choice(3)) << "the first tap counts";
    // The text counts from 1 and NowIdx from 0, so index 12 reads 13/24.
    EXPECT_EQ(driver->ReadText("Common/UILevel_1_4/Normal/Progress/ProgressText"), "13/24");
}

// A restart at each stage: the module goes after `answered` answers, at the place `stop` says.
enum class Stop { InTheStory, InTheGuide, AtTheItem };
struct ResumeCase {
    // Becomes part of the test's name, so GoogleTest wants it unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    // The loop that gives these answers runs for AtTheItem alone, so rows that stop in the story
    // or the guide must hold 0.
    int answered;
    Stop stop;
};
class ReasoningResumeTest : public ReasoningLevelTest,
                            public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ReasoningResumeTest, ARestartResumesWhereTheChildWasWithTheEarlierAnswers) {
    const auto [name, answered, stop] = GetParam();
    // Comes before the level opens, so that the answers are saved in a store that is still there
    // after Restart.
    MakeAppOnKeptStore();
    OpenRpm();
    if (stop == Stop::InTheStory) {
        ASSERT_TRUE(Until([&] { return Logged("Dialogue group 9001 plays"); }));
    } else if (stop == Stop::InTheGuide) {
        // The condition ends the tapping as soon as the guide panel exists; without it the taps
        // would carry on through the guide.
        ASSERT_TRUE(TapThroughStories(
            6000, [&] { return app->Panels().GetPanel<UILevel_GuidePanel>() != nullptr; }));
        // Tells a stop at the guide from stories that ran out without one.
        ASSERT_NE(app->Panels().GetPanel<UILevel_GuidePanel>(), nullptr);
    } else {
        ASSERT_TRUE(TapThroughStories());
        for (int index = 0; index < answered; ++index)
            Answer(index);
        // After the 24th answer there is no further item to wait for, so that case waits for the
        // result instead.
        if (answered < UILevel_1_4_Normal::kItems)
            UntilItemReady();
        else
            ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    }

    Restart();
    if (answered == UILevel_1_4_Normal::kItems) {
        // The end screen again, and the same result again.
        OpenHostLevel("en", "rpm");
        ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 6000));
        EXPECT_TRUE(Level()->Skeleton().End->Owner().ActiveSelf());
        EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), "12");
        EXPECT_FALSE(Task().Owner().ActiveSelf());
    } else {
        OpenRpm();
        // The three rows without an answer come through here, even the one that had reached the
        // first item: story and guide play again as long as no answer was given.
        if (answered == 0) {
            EXPECT_TRUE(Until([&] { return Logged("Dialogue group 9001 plays"); }))
                << "nothing answered: the level starts with its story";
            ASSERT_TRUE(TapThroughStories());
            EXPECT_TRUE(Logged("Guide 教程结束了 教程组id： 1011"));
        }
        UntilItemReady();
        EXPECT_EQ(Task().NowIdx(), answered);
        // The story did play before the restart, so this check relies on Logged seeing only lines
        // written since then.
        if (answered > 0)
            EXPECT_FALSE(Logged("Dialogue group 9001 plays")) << "no first story on a resume";
        EXPECT_EQ(driver->ReadText("Common/UILevel_1_4/Normal/Progress/ProgressText"),
                  std::to_string(answered + 1) + "/24");
        // The same Choice goes on, so both halves add up: with 5 answered, items 0, 2 and 4 give 3
        // points before the restart, and the nine even items from 6 to 22 give the other 9.
        for (int index = answered; index < UILevel_1_4_Normal::kItems; ++index)
            Answer(index);
        ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    }
    // The end-screen row had also sent its result before the restart; that one must not be counted
    // here.
    ASSERT_EQ(Answers().size(), 1u);
    EXPECT_EQ(Answers()[0]["score"], 12) << "the answers before the restart count";
    for (int index = 0; index < UILevel_1_4_Normal::kItems; ++index)
        EXPECT_EQ(Answers()[0]["questions"][static_cast<size_t>(index)]["selected"], Choice(index))
            << index;
}

// The 24 in the last row has to equal kItems, which selects the end-screen branches. With 23 one
// item is left, an odd one that adds no point.
INSTANTIATE_TEST_SUITE_P(Stages, ReasoningResumeTest,
                         ::testing::Values(ResumeCase{"inTheFirstStory", 0, Stop::InTheStory},
                                           ResumeCase{"inTheGuide", 0, Stop::InTheGuide},
                                           ResumeCase{"atTheFirstItem", 0, Stop::AtTheItem},
                                           ResumeCase{"atTheSixthItem", 5, Stop::AtTheItem},
                                           ResumeCase{"atTheLastItem", 23, Stop::AtTheItem},
                                           ResumeCase{"onTheEndScreen", 24, Stop::AtTheItem}),
                         [](const auto& info) { return std::string(info.param.name); });

// StartRun gets no code here, so the child comes to the map in free mode and JoinLevel makes the
// choice of level.
TEST_F(ReasoningLevelTest, FreeModeEndsOnTheMapWithTheLevelPassedAndItsReturnStory) {
    StartRun("en");
    HomeToMap();
    Map().JoinLevel(4001);
    ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000));
    for (int index = 0; index < UILevel_1_4_Normal::kItems; ++index)
        Answer(index);
    ASSERT_TRUE(Until([&] { return Level()->Skeleton().End->Owner().ActiveSelf(); }));
    Click("Common/UILevel_1_4/End");
    ASSERT_TRUE(Until([&] { return Logged("Dialogue group 11001 plays"); }, 6000))
        << "the map plays the castle's return story";
    // The whole list is compared, so a second entry for the same level would fail too.
    EXPECT_EQ(Progress().PassLevels, std::vector<int>{4001});
    EXPECT_FALSE(app->Panels().IsOpen<UILevel_1_4>());
    EXPECT_FALSE(SentCode("back")) << "free mode stays in the module";
}

TEST_F(ReasoningLevelTest, AnEndedLevelOpensOnItsEndScreenAndSendsItsResultAgain) {
    StartRun("en", "rpm");
    // A reference into the model, so the lines below change the record the level will read. They
    // have to run before HomeToMapStart leads into the level.
    auto& data = OrrinArchitecture::Get<ILevel_1_4_Model>().LevelData();
    data.IsEnd = true;
    data.NowIdx = 24;
    // Two passed entries agree with the score of 2 below. The 24 questions are default ones, there
    // for their number.
    data.TopicIsPass = std::map<int, bool>{{0, true}, {1, true}, {2, false}};
    Topics topics;
    topics.scaleCode = "rpm";
    topics.score = 2;
    topics.questions = std::vector<Questions>(24);
    data.LogicalTopics = topics;
    HomeToMapStart();
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }, 6000));
    EXPECT_EQ(Answers()[0]["score"], 2);
    EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), "2");
    EXPECT_FALSE(Task().Owner().ActiveSelf()) << "no task on an ended level";
}

// Saved records that do not fit start the level afresh with a log line.
struct BadRecordCase {
    const char* name;
    int nowIdx;
    // Key of the single entry put into TopicIsPass; the level's items have keys 0 to 23.
    int answeredIndex;
    float score;
};
class ReasoningBadRecordTest : public ReasoningLevelTest,
                               public ::testing::WithParamInterface<BadRecordCase> {};

TEST_P(ReasoningBadRecordTest, StartsAfreshWithALogLine) {
    StartRun("en", "rpm");
    auto& data = OrrinArchitecture::Get<ILevel_1_4_Model>().LevelData();
    data.NowIdx = GetParam().nowIdx;
    data.TopicIsPass = std::map<int, bool>{{GetParam().answeredIndex, true}};
    Topics topics;
    topics.scaleCode = "rpm";
    topics.score = GetParam().score;
    topics.questions = std::vector<Questions>(24);
    data.LogicalTopics = topics;
    HomeToMapStart();
    ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000));
    // A fresh start shows in three ways: this log line, index 0, and the first story, which a
    // resume with answers leaves out.
    EXPECT_TRUE(Logged("the saved record does not fit"));
    EXPECT_EQ(Task().NowIdx(), 0);
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 9001 plays"); }));
}

// Each row puts one value out of range and keeps the others in it: position 31 of 24 items,
// position -2, an answer for item 40, a score of -5.
INSTANTIATE_TEST_SUITE_P(Records, ReasoningBadRecordTest,
                         ::testing::Values(BadRecordCase{"pastTheEnd", 31, 0, 0},
                                           BadRecordCase{"negativeItem", -2, 0, 0},
                                           BadRecordCase{"answerOutside", 3, 40, 0},
                                           BadRecordCase{"negativeScore", 3, 0, -5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReasoningLevelTest, AMissingAnswerPictureLeavesItsFrameAndTheItemCanBeAnswered) {
    // A1 has to be the first item's picture, because the test answers that item and then reads
    // entry 0.
    const std::string missing = UILevel_1_4_Normal::PictureAddress("A1", 3);
    RebuildOn(LinkedTree({{missing.c_str(), nullptr}}));
    OpenRpm();
    ASSERT_TRUE(TapThroughStories());
    UntilItemReady();
    EXPECT_TRUE(Logged("no picture " + missing));
    EXPECT_TRUE(driver->IsActive("Common/UILevel_1_4/Normal/SelectImgs/Select3"));
    // Taps the button without a picture directly, since Answer(0) would tap the right answer,
    // whichever that is.
    Click("Common/UILevel_1_4/Normal/SelectImgs/Select3");
    EXPECT_EQ(OrrinArchitecture::Get<ILevel_1_4_Model>()
                  .LevelData()
                  .LogicalTopics->questions->at(0)
                  .selected,
              3);
}

TEST_F(ReasoningLevelTest, AStoredRecordThatIsNotJsonStartsTheLevelAfresh) {
    auto store = std::make_unique<engine::MemoryStore>();
    store->SetString("game_version", "1.0.4");
    store->SetString("lumo_testId", "run-1");
    // The text breaks off after the key, so it cannot be parsed at all; its log line differs from
    // that of a record that parses but does not fit.
    store->SetString(StorageGameLevelDataUtility::KeyName(
                         StorageGameLevelDataUtility::StorageKeys::Level_1_4_Data),
                     "{\"NowIdx\":");
    // The store is moved into the app, so it has to be filled before this.
    MakeApp(std::move(store));
    OpenRpm();
    EXPECT_TRUE(Logged("Level 1_4: stored record"));
    EXPECT_EQ(Task().NowIdx(), 0);
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 9001 plays"); }));
}

}  // namespace
}  // namespace sprout::test
