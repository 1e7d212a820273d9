// The authored tables in content/tables/: every file parses through the real reader, uses only
// the columns of its table, and holds content the panels can walk (chains end, ids as the
// levels expect).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/RecordJson.h"
#include "src/config/ConfigManager.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

// Checks the JSON files of the source tree, found through the SPROUT_SOURCE_DIR macro, by loading
// them into the static table classes. Before each test SetUp resets ConfigManager and runs
// LoadContent for eight tables, which deserializes a file and compares its raw members with the
// column names from Row::Fields(). The tests then read the loaded rows: they follow chains from
// table to table by id and check the order and completeness of the content. The reset is repeated
// after each test because the tables outlive the fixture.
const std::filesystem::path kTables = std::filesystem::path(SPROUT_SOURCE_DIR) / "content/tables";

// Row::Fields() gives a tuple of field descriptions; std::apply unpacks it and the fold expression
// inserts each name with its exact spelling.
template <class Row>
std::set<std::string> ColumnNames() {
    std::set<std::string> names;
    std::apply([&](const auto&... field) { (names.insert(std::string(field.name)), ...); },
               Row::Fields());
    return names;
}

// Loads one table file into its class and checks that every member names a column exactly.
template <class TableClass>
void LoadContent() {
    const std::string name(TableClass::kTableName);
    SCOPED_TRACE(name);
    const std::string text = testing::ReadFile(kTables / (name + ".json"));
    // A failed ASSERT leaves only this function, so SetUp goes on to the next table and can report
    // several bad files in one run. GoogleTest then skips the test body because SetUp had a fatal
    // failure.
    ASSERT_FALSE(text.empty()) << "no content file for " << name;
    ASSERT_NO_THROW(TableClass::Deserialize(text));
    EXPECT_FALSE(TableClass::Rows().empty());

    const auto columns = ColumnNames<typename TableClass::Row>();
    // The text is parsed a second time because the table reader accepts other casings and ignores
    // unknown members, so the loaded rows cannot show a misspelt column.
    const auto json = RecordJson::Json::parse(text);
    for (const auto& row : json) {
        // Equal counts, together with every member being a known column, mean that a row names all
        // columns and leaves none to its default.
        EXPECT_EQ(row.size(), columns.size()) << row.dump();
        for (const auto& [member, value] : row.items())
            EXPECT_TRUE(columns.count(member)) << "unknown column " << member;
    }
}

class ContentTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ConfigManager::ResetForTests();
        LoadContent<DialogueGroupConfig>();
        LoadContent<DialogueConfig>();
        LoadContent<LevelGuideGroundConfig>();
        LoadContent<LevelGuideConfig>();
        LoadContent<LevelInfoConfig>();
        LoadContent<PlotConfig>();
        LoadContent<TestConfig>();
        LoadContent<TopicLevel6Config>();
    }
    void TearDown() override { ConfigManager::ResetForTests(); }
};

TEST_F(ContentTablesTest, EveryFileIsATableOfThisModule) {
    std::set<std::string> expected;
    // Keeps what follows the first slash: "a/PlotConfig" would give "PlotConfig.json". Without a
    // slash, find returns npos, adding 1 wraps to 0, and the whole name is kept.
    for (std::string_view resource : ConfigManager::kResources)
        expected.insert(std::string(resource.substr(resource.find('/') + 1)) + ".json");
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(kTables)) {
        if (entry.path().extension() == ".json")
            found.insert(entry.path().filename().string());
    }
    // Comparing whole sets catches both a table without a file and a JSON file that belongs to no
    // table.
    EXPECT_EQ(found, expected);
}

TEST_F(ContentTablesTest, DialogueAndGuideChainsEnd) {
    for (const auto& group : DialogueGroupConfig::Rows()) {
        std::set<int> seen;
        for (int id = group.StartDialogueId; id != -1; id = DialogueConfig::FindByID(id).NextId) {
            // The insert fails on the second visit to an id, and ASSERT then leaves the test;
            // otherwise a looping chain would run forever. A NextId without a row ends the walk
            // through the exception from FindByID.
            ASSERT_TRUE(seen.insert(id).second) << "dialogue " << group.Id << " loops at " << id;
            const auto& line = DialogueConfig::FindByID(id);
            EXPECT_FALSE(line.Msg.empty()) << id;
            EXPECT_FALSE(line.Name.empty()) << id;
        }
        // Fails for a group whose StartDialogueId is already -1, since the loop above then has no
        // turn.
        EXPECT_FALSE(seen.empty()) << group.Id;
    }
    const std::set<std::string> actions = {"Dialog", "Point", "Wait"};
    for (const auto& guide : LevelGuideGroundConfig::Rows()) {
        std::set<int> seen;
        for (int id = guide.StartGuideId; id != -1; id = LevelGuideConfig::FindByID(id).NextId) {
            ASSERT_TRUE(seen.insert(id).second) << "guide " << guide.Id << " loops at " << id;
            const auto& step = LevelGuideConfig::FindByID(id);
            EXPECT_TRUE(actions.count(step.GuideAction)) << id << " " << step.GuideAction;
            // A Dialog step needs text to show, while the other actions need a WaitId.
            if (step.GuideAction == "Dialog")
                EXPECT_FALSE(step.DialogMsg.empty()) << id;
            else
                EXPECT_FALSE(step.WaitId.empty()) << id;
        }
    }
}

TEST_F(ContentTablesTest, SixLevelsInMapOrderWithTheirPictures) {
    std::vector<int> ids;
    std::set<std::string> buttons;
    for (const auto& row : LevelInfoConfig::Rows()) {
        ids.push_back(row.Id);
        buttons.insert(row.BgImg);
        EXPECT_FALSE(row.Name.empty()) << row.Id;
        EXPECT_FALSE(row.LevelBgImg.empty()) << row.Id;
        EXPECT_FALSE(row.LevelEndBgImg.empty()) << row.Id;
        EXPECT_FALSE(row.LevelEndCrystalImg.empty()) << row.Id;
    }
    // The rows keep their file order, so this checks the sequence in the file as well as the ids.
    EXPECT_EQ(ids, (std::vector<int>{1001, 2001, 3001, 4001, 5001, 6001}));
    // A set drops repeats, so six entries for six rows mean that no two levels share a picture.
    EXPECT_EQ(buttons.size(), 6u) << "button pictures must be distinct";
    // The digit-span and cancellation/copying levels switch between two backgrounds.
    EXPECT_GE(LevelInfoConfig::FindByID(1001).LevelBgImg.size(), 2u);
    EXPECT_GE(LevelInfoConfig::FindByID(2001).LevelBgImg.size(), 2u);
    EXPECT_FALSE(PlotConfig::FindByID(1001).VideoPath.empty());
    // The lookup itself is the real check, as it throws when the group is missing.
    EXPECT_EQ(DialogueGroupConfig::FindByID(17001).Id, 17001);
}

TEST_F(ContentTablesTest, SocialQuestionsAreNumberedFromZeroWithRankedAnswers) {
    const auto& rows = TopicLevel6Config::Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Id, static_cast<int>(i));
        EXPECT_FALSE(rows[i].TopicStr.empty());
        EXPECT_FALSE(rows[i].BgPath.empty());
        // Starts at one because the last answer has no bar after it: "a|b|c" has two bars and
        // counts as three answers.
        size_t answers = 1;
        for (char c : rows[i].AnswerStr)
            answers += c == '|';
        EXPECT_GE(answers, 3u) << rows[i].AnswerStr;
    }
}

}  // namespace
}  // namespace sprout
