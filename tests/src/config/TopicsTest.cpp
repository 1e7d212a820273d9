// The shared result record: member order, null versus empty, and reading a host-style text.
#include "src/config/Topics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sprout {
namespace {

// The float score of the outer record prints as 0.0, while the scores of Questions and Options
// print as a plain 0. A default scaleCode gives an empty string, whereas the optional members give
// null.
TEST(TopicsTest, DefaultRecordsWriteNullForValuesNeverSet) {
    EXPECT_EQ(Topics{}.ToJsonText(), R"({"scaleCode":"","score":0.0,"questions":null})");
    EXPECT_EQ(RecordJson::ToText(Questions{}),
              R"({"score":0,"title":null,"titleEn":null,"titleHant":null,"answer":null,)"
              R"("answerEn":null,"answerHant":null,"selected":0,"options":null})");
    EXPECT_EQ(RecordJson::ToText(Options{}),
              R"({"text":null,"score":0,"textEn":null,"textHant":null})");
}

TEST(TopicsTest, QuestionsAreNullWhenNeverFilledAndEmptyWhenFilledEmpty) {
    struct Case {
        std::optional<std::vector<Questions>> questions;
        const char* text;
    };
    // The same text serves both directions, so null must read back as no list and [] as a list
    // that exists but is empty. A reader that merged the two would fail the comparison after
    // FromJsonText.
    const Case cases[] = {
        {std::nullopt, R"({"scaleCode":"rpm","score":0.0,"questions":null})"},
        {std::vector<Questions>{}, R"({"scaleCode":"rpm","score":0.0,"questions":[]})"},
    };
    for (const auto& c : cases) {
        Topics topics{"rpm", 0, c.questions};
        EXPECT_EQ(topics.ToJsonText(), c.text);
        EXPECT_EQ(Topics::FromJsonText(c.text), topics) << c.text;
    }
}

TEST(TopicsTest, FilledRecordRoundTrips) {
    Topics topics;
    topics.scaleCode = "social";
    topics.score = 7.5f;
    Questions q;
    q.score = 2;
    q.title = "他为什么哭？";
    q.titleEn = "Why is he crying?";
    q.titleHant = "他為什麼哭？";
    // An empty answer is set on purpose beside the unset answerEn and answerHant: after the round
    // trip the first must still be an empty string and the others still unset.
    q.answer = "";
    q.selected = 1;
    q.options = std::vector<Options>{{"摔倒了", 2, "He fell", "摔倒了"}, {"不知道", 0, {}, {}}};
    topics.questions = std::vector<Questions>{q, Questions{}};

    const std::string text = topics.ToJsonText();
    // The 54 characters end inside the first question's "score key, so this pins the order
    // scaleCode, score, questions and shows that score leads each question. The prefix is plain
    // ASCII, so bytes and characters agree.
    EXPECT_EQ(text.substr(0, 54), R"({"scaleCode":"social","score":7.5,"questions":[{"score)");
    EXPECT_NE(text.find(R"("options":[{"text":"摔倒了","score":2,"textEn":"He fell","textHant":)"),
              std::string::npos)
        << text;
    EXPECT_EQ(Topics::FromJsonText(text), topics);
    EXPECT_EQ(Topics::FromJson(topics.ToJson()), topics);
}

TEST(TopicsTest, ReadingNamesTheMemberOfAWrongValue) {
    const char* text =
        R"({"scaleCode":"rpm","questions":[{"score":1},{"options":[{"text":"a"},{"score":"2"}]}]})";
    try {
        // Indices in the reported path count from zero. The faulty score is the string "2" in the
        // second option of the second question, hence questions[1].options[1].
        Topics::FromJsonText(text);
        ADD_FAILURE() << "accepted";
    } catch (const RecordJsonError& e) {
        EXPECT_NE(std::string(e.what()).find("'questions[1].options[1].score'"), std::string::npos)
            << e.what();
    }
}

TEST(TopicsTest, MissingAndUnknownMembers) {
    // The unknown members extra and v are passed over at both levels, and the absent scaleCode and
    // score keep their defaults instead of raising an error.
    Topics topics = Topics::FromJsonText(R"({"questions":[{"title":"A1","extra":1}],"v":2})");
    EXPECT_EQ(topics.scaleCode, "");
    EXPECT_EQ(topics.score, 0.0f);
    ASSERT_TRUE(topics.questions);
    ASSERT_EQ(topics.questions->size(), 1u);
    EXPECT_EQ((*topics.questions)[0].title, std::optional<std::string>("A1"));
    EXPECT_FALSE((*topics.questions)[0].options);
}

}  // namespace
}  // namespace sprout
