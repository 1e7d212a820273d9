// The social level on the whole module: from the host's "social" to its "answer" with the record
// exactly as sent, each question's story before its card, answers scored by their rank whatever
// their place after the shuffle, a second tap on a card that is leaving counting nothing, and a
// restart resuming at the first unanswered question with the earlier points.
#include "engine/store/MemoryStore.h"
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/config/TopicLevel6Config.h"
#include "src/ui/levels/level_1_6/UILevel_1_6.h"
#include "src/ui/levels/level_1_6/UILevel_1_6_Normal.h"
#include "tests/src/ui/levels/LevelFixture.h"

namespace sprout::test {
namespace {

constexpr int kQuestions = 7;

class SocialLevelTest : public LevelTest {
  protected:
    UILevel_1_6* Level() { return app->Panels().GetPanel<UILevel_1_6>(); }
    UILevel_1_6_Normal& Task() { return *Level()->Normal; }
    void OpenSocial() {
        OpenHostLevel("en", "social");
        ASSERT_TRUE(Until([&] { return Level() && Task().Owner().ActiveSelf(); }, 6000))
            << "the level";
    }
    // Through the question's story until its card waits for an answer.
    void UntilAsking(int index) {
        for (int round = 0; round < 20 && !(Level() && Task().Asking()); ++round) {
            TapThroughStories(400);
            Until([&] { return Task().Asking(); }, 60);
        }
        ASSERT_TRUE(Task().Asking()) << "question " << index;
        ASSERT_EQ(Task().NowIdx(), index);
    }
    // The id of the button shown highest on the card.
    int TopButton() {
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
    void Tap(int id) { Task().AnswerButton(id)->GetComponent<engine::ui::Button>()->Click(); }
    static int Points(int id) { return id == 0 ? 3 : id == 1 ? 2 : id == 2 ? 1 : 0; }
};

TEST_F(SocialLevelTest, FromTheHostsCodeToItsAnswer) {
    OpenSocial();
    EXPECT_TRUE(Until([&] { return Logged("Dialogue group 12001 plays"); }));
    int expected = 0;
    std::vector<int> chosen;
    for (int index = 0; index < kQuestions; ++index) {
        UntilAsking(index);
        EXPECT_TRUE(Logged("Dialogue group " + std::to_string(13001 + index) + " plays"));
        // The visually first answer scores by its own rank, not by its place.
        const int id = index == 0 ? TopButton() : index % 4;
        chosen.push_back(id);
        expected += Points(id);
        Tap(id);
        Tap((id + 1) % 4);  // a second tap while the card leaves
        EXPECT_TRUE(
            Logged("点击答案 " + std::to_string(id) + " 得分 " + std::to_string(Points(id))));
    }
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    const auto record = Answers().at(0);
    EXPECT_EQ(record["scaleCode"], "social");
    EXPECT_EQ(record["score"], expected);
    ASSERT_EQ(record["questions"].size(), static_cast<size_t>(kQuestions));
    for (int index = 0; index < kQuestions; ++index) {
        SCOPED_TRACE(index);
        const auto& q = record["questions"][static_cast<size_t>(index)];
        const auto& row = TopicLevel6Config::FindByID(index);
        EXPECT_EQ(q["title"], row.TopicStr);
        EXPECT_EQ(q["titleHant"], row.TopicStr);
        EXPECT_EQ(q["selected"], chosen[static_cast<size_t>(index)] + 1);
        EXPECT_EQ(q["answer"], std::to_string(chosen[static_cast<size_t>(index)] + 1));
        EXPECT_EQ(q["score"], Points(chosen[static_cast<size_t>(index)]));
        ASSERT_EQ(q["options"].size(), 4u);
        for (int rank = 0; rank < 4; ++rank)
            EXPECT_EQ(q["options"][static_cast<size_t>(rank)]["score"], Points(rank));
    }
    EXPECT_TRUE(Logged("Level6 社交能力:{\"scaleCode\":\"social\""));
    EXPECT_EQ(Level()->Skeleton().ScoreText->Value(), std::to_string(expected));
    const auto screens = std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / "en";
    loop.Steps(5);
    CheckScreen(screens, "social-end");
}

TEST_F(SocialLevelTest, ARestartResumesAtTheFirstUnansweredQuestionWithItsPoints) {
    auto store = std::make_unique<engine::MemoryStore>();
    engine::MemoryStore* kept = store.get();
    MakeApp(std::move(store));
    OpenSocial();
    for (int index = 0; index < 2; ++index) {
        UntilAsking(index);
        if (index == 1)
            CheckScreen(std::filesystem::path(SPROUT_SCREENS_DIR) / "levels" / "en",
                        "social-question-2");
        Tap(0);
    }
    ASSERT_TRUE(Until([&] { return Task().NowIdx() == 2; }));
    auto carried = std::make_unique<engine::MemoryStore>(*kept);
    app.reset();
    OrrinArchitecture::Reset();
    GameConfig::ResetForTests();
    ConfigManager::ResetForTests();
    MakeApp(std::move(carried));
    host.ClearSent();
    log.Clear();
    OpenSocial();
    UntilAsking(2);
    EXPECT_FALSE(Logged("Dialogue group 12001 plays")) << "no introduction on a resume";
    for (int index = 2; index < kQuestions; ++index) {
        UntilAsking(index);
        Tap(3);
    }
    ASSERT_TRUE(Until([&] { return !Answers().empty(); }));
    EXPECT_EQ(Answers()[0]["score"], 6) << "the two first answers before the restart";
}

}  // namespace
}  // namespace sprout::test
