// The table classes and the table reader: column matching, defaults and nulls, every column kind,
// malformed texts, duplicate keys and lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/config/ConfigError.h"
#include "src/config/DialogueConfig.h"
#include "src/config/DialogueGroupConfig.h"
#include "src/config/LevelGuideConfig.h"
#include "src/config/LevelInfoConfig.h"
#include "src/config/TestConfig.h"
#include "src/config/TopicLevel6Config.h"

namespace sprout {
namespace {

// Small JSON texts go into the static Deserialize functions of the table classes, and the rows are
// read back through Rows() and the FindBy lookups. The tables belong to the classes, not to the
// fixture, so whatever one test loads is still there for the next until TearDown clears it.
// Failures arrive as ConfigError: ErrorOf turns one into its text for comparison, while
// WalkDialogue lets it pass to the test. A chain walk needs both the group table and the dialogue
// table loaded first.
class ConfigTablesTest : public ::testing::Test {
  protected:
    // GoogleTest runs this after a failed assertion too, so a broken test cannot leave rows
    // behind. A table newly used in these tests needs its own Clear here.
    void TearDown() override {
        DialogueGroupConfig::Clear();
        DialogueConfig::Clear();
        LevelGuideConfig::Clear();
        LevelInfoConfig::Clear();
        TestConfig::Clear();
        TopicLevel6Config::Clear();
    }
};

// The ids of a dialogue chain, walked as the dialogue panel walks it.
std::vector<int> WalkDialogue(int groupId) {
    std::vector<int> ids;
    int id = DialogueGroupConfig::FindByID(groupId).StartDialogueId;
    // -1 marks the end of a chain and is not looked up. An id is stored before its row is fetched,
    // so a missing line throws on the step that asks for its NextId. Nothing here detects a loop,
    // so the rows under test must form a chain that ends.
    while (id != -1) {
        ids.push_back(id);
        id = DialogueConfig::FindByID(id).NextId;
    }
    return ids;
}

// Takes a plain function pointer, which the static Deserialize of each table fits. An empty result
// means that nothing was thrown; exceptions of other types are not caught and fail the test.
std::string ErrorOf(void (*deserialize)(std::string_view), const std::string& text) {
    try {
        deserialize(text);
    } catch (const ConfigError& e) {
        return e.what();
    }
    return "";
}

TEST_F(ConfigTablesTest, MemberNamesMatchColumnsWithoutRegardToCase) {
    // The first row spells its columns in several casings and adds a member that no column
    // matches, whose array value must be skipped without an error.
    DialogueConfig::Deserialize(R"([
        {"id": 7, "NEXTID": -1, "msg": "你好", "namepos": 2, "bgimg": "森林", "Unknown": [1]},
        {"Id": 8, "id": 99, "NextId": 7}
    ])");
    const auto& first = DialogueConfig::FindByID(7);
    EXPECT_EQ(first.NextId, -1);
    EXPECT_EQ(first.Msg, "你好");
    EXPECT_EQ(first.NamePos, 2);
    EXPECT_EQ(first.BgImg, "森林");
    // An exact match wins over one that differs only in case.
    EXPECT_EQ(DialogueConfig::FindByID(8).NextId, 7);
    // The second row holds both "Id": 8 and "id": 99. No row under 99 shows that the inexact
    // member was ignored, even though it comes later in the text.
    EXPECT_THROW(DialogueConfig::FindByID(99), ConfigError);
}

TEST_F(ConfigTablesTest, MissingMembersAndNullsKeepDefaults) {
    // Row 1001 leaves the members out and row 2001 sets three of them to null, so one loop can
    // expect the same defaults from both. Null is accepted for text and list columns; for an
    // integer it is an error, as the malformed cases show.
    LevelInfoConfig::Deserialize(R"([
        {"Id": 1001},
        {"Id": 2001, "Name": null, "BgImg": null, "LevelBgImg": null, "IsActive": true}
    ])");
    for (int id : {1001, 2001}) {
        const auto& row = LevelInfoConfig::FindByID(id);
        EXPECT_EQ(row.Name, "") << id;
        EXPECT_EQ(row.BgImg, "") << id;
        EXPECT_TRUE(row.LevelBgImg.empty()) << id;
        EXPECT_EQ(row.LevelEndCrystalImg, "") << id;
    }
    EXPECT_FALSE(LevelInfoConfig::FindByID(1001).IsActive);
    EXPECT_TRUE(LevelInfoConfig::FindByID(2001).IsActive);
}

TEST_F(ConfigTablesTest, EveryColumnKindOfTheSampleTable) {
    // ObjectValue2 writes its members in lower case, so the matching without regard to case is
    // also tested inside nested pairs.
    TestConfig::Deserialize(R"([{
        "SimpleValue": 3,
        "ListOfInt": [1, 2, 3],
        "ListOfBool": [true, false],
        "ObjectValue": {"Item1": "a", "Item2": "b"},
        "ObjectValue2": {"item1": 4, "item2": 5},
        "ObjectNestedInList": [{"Item1": 1, "Item2": 0.5}, {"Item1": 2, "Item2": 1.25}],
        "ObjectNestedInObject": {"Item1": {"Item1": "x", "Item2": 6},
                                 "Item2": {"Item1": 7, "Item2": 8}}
    }])");
    const auto& row = TestConfig::FindBySimpleValue(3);
    // The extra parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(row.ListOfInt, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(row.ListOfBool, (std::vector<bool>{true, false}));
    EXPECT_EQ(row.ObjectValue, (ConfigPair<std::string, std::string>{"a", "b"}));
    EXPECT_EQ(row.ObjectValue2, (ConfigPair<int, int>{4, 5}));
    // 0.5 and 1.25 have exact binary forms, so comparing the floats for equality is sound here.
    EXPECT_EQ(row.ObjectNestedInList, (std::vector<ConfigPair<int, float>>{{1, 0.5f}, {2, 1.25f}}));
    EXPECT_EQ(row.ObjectNestedInObject.Item1, (ConfigPair<std::string, int>{"x", 6}));
    EXPECT_EQ(row.ObjectNestedInObject.Item2, (ConfigPair<int, int>{7, 8}));
}

TEST_F(ConfigTablesTest, RowsStayInFileOrder) {
    // The ids 2, 0, 1 are neither ascending nor descending, so sorting the rows by key in either
    // direction would be noticed.
    TopicLevel6Config::Deserialize(
        R"([{"Id": 2, "TopicStr": "c"}, {"Id": 0, "TopicStr": "a"}, {"Id": 1, "TopicStr": "b"}])");
    std::vector<int> ids;
    for (const auto& row : TopicLevel6Config::Rows())
        ids.push_back(row.Id);
    EXPECT_EQ(ids, (std::vector<int>{2, 0, 1}));
    // Position 1 holds the row with Id 0 and text "a"; getting "b" proves that the lookup goes by
    // key and not by position.
    EXPECT_EQ(TopicLevel6Config::FindByID(1).TopicStr, "b");
}

TEST_F(ConfigTablesTest, AnEmptyArrayIsAnEmptyTable) {
    // A row is loaded first so that the empty array has something to replace: both the row list
    // and the lookup must forget it.
    DialogueGroupConfig::Deserialize(R"([{"Id": 1, "StartDialogueId": 2}])");
    DialogueGroupConfig::Deserialize("[]");
    EXPECT_TRUE(DialogueGroupConfig::Rows().empty());
    EXPECT_THROW(DialogueGroupConfig::FindByID(1), ConfigError);
}

TEST_F(ConfigTablesTest, MalformedTextsThrowNamingTheTableAndTheMember) {
    using Deserialize = void (*)(std::string_view);
    struct Case {
        const char* name;
        Deserialize deserialize;
        std::string text;
        std::string fragment;
    };
    // Positions in the messages count from zero, so the 2 in ["a", 2] is reported as
    // LevelBgImg[1]. In "duplicate key" the third row's "id" matches Id without regard to case and
    // repeats 4. In "duplicate sample key" the second row has no SimpleValue, takes the default 0
    // and collides with the first.
    const Case cases[] = {
        {"not JSON", DialogueConfig::Deserialize, "[{\"Id\": 1,",
         "DialogueConfig: the text is not JSON"},
        {"object, not array", DialogueConfig::Deserialize, R"({"Id": 1})",
         "DialogueConfig: expects a JSON array of rows, got object"},
        {"row not object", DialogueGroupConfig::Deserialize, R"([{"Id": 1}, 5])",
         "DialogueGroupConfig: row [1] expects an object, got number"},
        {"string for int", DialogueConfig::Deserialize, R"([{"Id": 1, "NextId": "2"}])",
         "DialogueConfig: member '[0].NextId' expects an integer, got string"},
        {"null for int", LevelInfoConfig::Deserialize, R"([{"Id": null}])",
         "LevelInfoConfig: member '[0].Id' expects an integer, got null"},
        {"fraction for int", LevelInfoConfig::Deserialize, R"([{"Id": 1.5}])",
         "LevelInfoConfig: member '[0].Id' holds 1.5"},
        {"number for string", LevelInfoConfig::Deserialize, R"([{"Id": 1, "BgImg": 3}])",
         "LevelInfoConfig: member '[0].BgImg' expects a string, got number"},
        {"string for list", LevelGuideConfig::Deserialize, R"([{"Id": 1, "DialogMsg": "a"}])",
         "LevelGuideConfig: member '[0].DialogMsg' expects an array, got string"},
        {"number in string list", LevelInfoConfig::Deserialize,
         R"([{"Id": 1, "LevelBgImg": ["a", 2]}])",
         "LevelInfoConfig: member '[0].LevelBgImg[1]' expects a string, got number"},
        {"string for bool", LevelInfoConfig::Deserialize, R"([{"Id": 1, "IsActive": "true"}])",
         "LevelInfoConfig: member '[0].IsActive' expects a boolean, got string"},
        {"nested pair", TestConfig::Deserialize,
         R"([{"SimpleValue": 1, "ObjectNestedInList": [{"Item1": 1}, {"Item2": "x"}]}])",
         "TestConfig: member '[0].ObjectNestedInList[1].Item2' expects a number, got string"},
        {"duplicate key", DialogueConfig::Deserialize, R"([{"Id": 4}, {"Id": 5}, {"id": 4}])",
         "DialogueConfig: two rows have the key 4"},
        {"duplicate sample key", TestConfig::Deserialize,
         R"([{"SimpleValue": 0}, {"ListOfInt": []}])", "TestConfig: two rows have the key 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = ErrorOf(c.deserialize, c.text);
        // Only a part of the message is required, which leaves the reader free to add detail. A
        // text that is wrongly accepted gives an empty error, in which no fragment is found, so it
        // fails as well.
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
    // A failed text leaves its table empty rather than half filled.
    DialogueConfig::Deserialize(R"([{"Id": 1}])");
    EXPECT_FALSE(ErrorOf(DialogueConfig::Deserialize, R"([{"Id": 2}, {"Id": 2}])").empty());
    EXPECT_TRUE(DialogueConfig::Rows().empty());
    // Id 1 came from the valid text loaded before, so a failed load drops the earlier rows too and
    // does not fall back to them.
    EXPECT_THROW(DialogueConfig::FindByID(1), ConfigError);
}

TEST_F(ConfigTablesTest, LookupOfAMissingKeyNamesTheKey) {
    struct Case {
        int key;
        const char* message;
    };
    // -1 ends a chain elsewhere, but the lookup treats it like any other absent key.
    const Case cases[] = {{42, "Config Not Found:`42`"}, {-1, "Config Not Found:`-1`"}};
    DialogueConfig::Deserialize(R"([{"Id": 1}])");
    TestConfig::Deserialize(R"([{"SimpleValue": 1}])");
    for (const auto& c : cases) {
        // The unary plus turns each lambda into a plain function pointer. Without it the two would
        // have different types and the braced list could not be deduced.
        for (auto lookup : {+[](int k) { DialogueConfig::FindByID(k); },
                            +[](int k) { TestConfig::FindBySimpleValue(k); }}) {
            try {
                lookup(c.key);
                // Reached only if the lookup returns; without this line a lookup that fails to
                // throw would pass unnoticed.
                ADD_FAILURE() << "found " << c.key;
            } catch (const ConfigError& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST_F(ConfigTablesTest, DialogueChainsEndAtMinusOneAndFailOnAMissingLine) {
    DialogueGroupConfig::Deserialize(
        R"([{"Id": 17001, "StartDialogueId": 100}, {"Id": 3001, "StartDialogueId": 200}])");
    // 100 leads to 101, then 102, then -1. The second chain goes from 200 to 201, which has no
    // row.
    DialogueConfig::Deserialize(R"([
        {"Id": 100, "NextId": 101}, {"Id": 101, "NextId": 102}, {"Id": 102, "NextId": -1},
        {"Id": 200, "NextId": 201}
    ])");
    EXPECT_EQ(WalkDialogue(17001), (std::vector<int>{100, 101, 102}));
    try {
        WalkDialogue(3001);
        ADD_FAILURE() << "walked a broken chain";
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "Config Not Found:`201`");
    }
}

}  // namespace
}  // namespace sprout
