// The path builders of Utils over real table files: fixture tables written into the assets root
// and loaded by ConfigManager, as at the start of a test run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "src/config/ConfigError.h"
#include "src/config/ConfigManager.h"
#include "src/ui/toolkit/Utils.h"
#include "tests/src/ui/toolkit/AppTestFixture.h"

namespace sprout {
namespace {

// Expected paths are spelled out as folder, name and ".png", so a change to either folder in Utils
// shows up here.
const std::string kBg = "Assets/ProjectAssets/TexturesAb/DialogueBg/";
const std::string kFigure = "Assets/ProjectAssets/TexturesAb/VerticalDrawing/";

class UtilsPathsTest : public test::AppTest {
  protected:
    void SetUp() override {
        // The tables are reached through static calls and so outlive a single test; resetting
        // before loading and again in TearDown keeps one test's tables from reaching the next.
        ConfigManager::ResetForTests();
        // Groups 1, 2 and 5 lead to sound chains. Group 3 runs into a line that does not exist,
        // and group 4 into a loop.
        WriteFile("Resources/Serialization/DialogueGroupConfig.json", R"([
            {"Id": 1, "StartDialogueId": 100},
            {"Id": 2, "StartDialogueId": 200},
            {"Id": 3, "StartDialogueId": 300},
            {"Id": 4, "StartDialogueId": 400},
            {"Id": 5, "StartDialogueId": 500}
        ])");
        // A chain follows NextId until -1: group 1 reads 100, 101, 102. Pictures left empty, such
        // as the background of 102, or left out altogether, such as the centre figure of 101, must
        // add no path.
        WriteFile("Resources/Serialization/DialogueConfig.json", R"([
            {"Id": 100, "NextId": 101, "BgImg": "forest", "CharacterPaintingLeft": "happy",
             "CharacterPaintingCenter": "", "CharacterPaintingRight": "owl"},
            {"Id": 101, "NextId": 102, "BgImg": "forest", "CharacterPaintingLeft": "happy",
             "CharacterPaintingRight": "fox"},
            {"Id": 102, "NextId": -1, "BgImg": "", "CharacterPaintingCenter": "crystal"},
            {"Id": 200, "NextId": -1, "BgImg": "castle", "CharacterPaintingRight": "owl"},
            {"Id": 300, "NextId": 999, "BgImg": "cave"},
            {"Id": 400, "NextId": 401},
            {"Id": 401, "NextId": 400, "BgImg": "loop"},
            {"Id": 500, "NextId": -1, "CharacterPaintingLeft": "happy",
             "CharacterPaintingCenter": "happy", "CharacterPaintingRight": "happy"}
        ])");
        // Level 1001 repeats a background, 2001 lists its end picture among the others as well,
        // and 3001 has nothing but the end picture.
        WriteFile("Resources/Serialization/LevelInfoConfig.json", R"([
            {"Id": 1001, "LevelBgImg": ["hall", "room", "hall"], "LevelEndBgImg": "end"},
            {"Id": 2001, "LevelBgImg": ["a", "end", "b"], "LevelEndBgImg": "end"},
            {"Id": 3001, "LevelBgImg": [], "LevelEndBgImg": "only"}
        ])");
        engine::log::ScopedLogCapture quiet;  // the other five tables are missing on purpose
        // Runs the load to its end on the test's loop, so every test body starts with the tables
        // in place.
        loop.Run(ConfigManager::DeserializeAllConfigs(
            "Assets/Kiln/Sheetwise/Demo/Output/Serialization"));
    }
    void TearDown() override { ConfigManager::ResetForTests(); }
};

// The whole vectors are compared, so order and duplicates matter as much as the content.
TEST_F(UtilsPathsTest, DialoguePicturesInOrderOfFirstAppearance) {
    struct Case {
        const char* name;
        std::vector<int> groups;
        std::string prefix;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no groups", {}, "boy_", {}},
        {"one chain to -1, a repeated background once",
         {1},
         "boy_",
         {kBg + "forest.png", kFigure + "boy_happy.png", kFigure + "owl.png", kFigure + "fox.png",
          kFigure + "crystal.png"}},
        {"the prefix goes on the left figure only",
         {5},
         "girl_",
         {kFigure + "girl_happy.png", kFigure + "happy.png"}},
        {"an empty prefix", {5}, "", {kFigure + "happy.png"}},
        {"groups in the order asked, shared pictures once",
         {2, 1},
         "boy_",
         {kBg + "castle.png", kFigure + "owl.png", kBg + "forest.png", kFigure + "boy_happy.png",
          kFigure + "fox.png", kFigure + "crystal.png"}},
        {"a group asked twice", {2, 2}, "boy_", {kBg + "castle.png", kFigure + "owl.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utils::PreloadDialogueConfigImgPaths(c.groups, c.prefix), c.expected);
    }
}

TEST_F(UtilsPathsTest, LevelBackgroundsEachOnceAtTheirFirstPlace) {
    struct Case {
        int level;
        std::vector<std::string> expected;
    };
    // The end picture comes after the level's own list. For 1001 that gives hall, room, end; for
    // 2001 "end" was already met in second place, so it stays there and is not added again.
    const std::vector<Case> cases = {
        {1001, {kBg + "hall.png", kBg + "room.png", kBg + "end.png"}},
        {2001, {kBg + "a.png", kBg + "end.png", kBg + "b.png"}},
        {3001, {kBg + "only.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(Utils::PreloadLevelBgImgPaths(c.level), c.expected);
    }
}

TEST_F(UtilsPathsTest, MissingIdsRaiseTheTablesError) {
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string id;
    };
    const std::vector<Case> cases = {
        {"missing group",
         [] {
             Utils::PreloadDialogueConfigImgPaths({1, 77}, "boy_");
         },
         "77"},
        {"chain to a missing line", [] { Utils::PreloadDialogueConfigImgPaths({3}, ""); }, "999"},
        {"missing level", [] { Utils::PreloadLevelBgImgPaths(9001); }, "9001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand rather than with EXPECT_THROW, because the message is checked too. An
        // exception of another type leaves the test body and fails the test.
        try {
            c.build();
            // Records the failure without returning, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            std::string message = e.what();
            // With start position 0, rfind can match only at the very beginning, which makes this
            // a "starts with" check.
            EXPECT_EQ(message.rfind("Config Not Found:", 0), 0u) << message;
            EXPECT_NE(message.find(c.id), std::string::npos) << message;
        }
    }
}

TEST_F(UtilsPathsTest, ChainThatLoopsIsAnErrorNotAHang) {
    try {
        Utils::PreloadDialogueConfigImgPaths({4}, "");
        FAIL() << "a looping chain must fail";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("group 4"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line 400"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace sprout
