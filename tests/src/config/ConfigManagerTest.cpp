// The loader end to end: table texts in a temp assets root, read through a real AssetCatalogue on
// the test's manual-clock loop.
#include "src/config/ConfigManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "src/architecture/Platform.h"
#include "src/config/ConfigError.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

// One small table per resource, keyed by table name.
std::map<std::string, std::string> FixtureTables() {
    // The group Ids run 17001 then 3001, so a loader that sorted by key would be noticed. Some
    // rows leave fields out, such as dialogue 3 without Msg and Name, and must load all the same.
    // Tests below rely on there being eight tables and three dialogue rows.
    return {
        {"DialogueGroupConfig",
         R"([{"Id": 17001, "StartDialogueId": 1}, {"Id": 3001, "StartDialogueId": 3}])"},
        {"DialogueConfig",
         R"([{"Id": 1, "NextId": 2, "Msg": "你好", "Name": "小芽"}, {"Id": 2, "NextId": -1, "Name": "玩家"},
             {"Id": 3, "NextId": -1}])"},
        {"LevelGuideGroundConfig",
         R"([{"Id": 1001, "StartGuideId": 10, "GuidePointsPrefab": "P"}])"},
        {"LevelGuideConfig",
         R"([{"Id": 10, "NextId": -1, "GuideAction": "Dialog", "DialogMsg": ["a", "b"]}])"},
        {"LevelInfoConfig",
         R"([{"Id": 1001, "Name": "听觉记忆", "LevelBgImg": ["b0", "b1"]}, {"Id": 2001}])"},
        {"PlotConfig", R"([{"Id": 1001, "VideoPath": "Video/开场"}])"},
        {"TestConfig", R"([{"SimpleValue": 5, "ObjectValue2": {"Item1": 1, "Item2": 2}}])"},
        {"TopicLevel6Config", R"([{"Id": 0, "AnswerStr": "a|b|c"}, {"Id": 1}])"},
    };
}

// What one call to the loader left behind. The test and the coroutine share it through a
// shared_ptr, so it lasts as long as either needs it.
struct CallRecord {
    bool done = false;
    std::string error;
    size_t dialogueRows = 0;  // rows of DialogueConfig when the call came back
};

// The record is taken by value, which keeps it alive in the coroutine across its waits. Errors are
// caught here because Start() forgets the task, so nobody is left to receive them.
engine::Task<void> Call(std::shared_ptr<CallRecord> record) {
    try {
        co_await ConfigManager::DeserializeAllConfigs(
            "Assets/Kiln/Sheetwise/Demo/Output/Serialization");
    } catch (const std::exception& e) {
        record->error = e.what();
    }
    // Read at the moment the call returns, on failure too, so that a call coming back before the
    // tables are filled would show 0 rows. The done flag is set last, since the tests take it as
    // the sign that the other fields are ready.
    record->dialogueRows = DialogueConfig::Rows().size();
    record->done = true;
}

// ConfigManager and the tables keep static state that outlives a fixture, so it is reset before
// and after each test.
class ConfigManagerTest : public ::testing::Test {
  protected:
    ConfigManagerTest()
        : catalogue(folder.Path(), loop.loop),
          platform(Platform{.loop = &loop.loop, .assets = &catalogue}) {
        ConfigManager::ResetForTests();
    }
    ~ConfigManagerTest() override { ConfigManager::ResetForTests(); }

    // The loader asks for resources such as Serialization/PlotConfig, which are found as
    // Resources/Serialization/PlotConfig.json. A table left out of the map is not written, but a
    // file from an earlier call in the same test stays.
    void WriteTables(const std::map<std::string, std::string>& tables) {
        for (const auto& [name, text] : tables)
            folder.Write("Resources/Serialization/" + name + ".json", text);
    }

    std::shared_ptr<CallRecord> Start() {
        auto record = std::make_shared<CallRecord>();
        // The task runs at once up to its first wait, so a call with nothing to load is already
        // done when this returns.
        Call(record).Forget();
        return record;
    }

    // Runs one call to its end; returns its error text ("" on success).
    std::string RunOnce() {
        auto record = Start();
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. If the load hangs, the empty error returned reads like success, but the test has
        // been marked as failed already.
        EXPECT_TRUE(loop.StepUntil([&] { return record->done; })) << "the load did not end";
        return record->error;
    }

    // The folder and the loop must be made before the catalogue, which is built on them, and the
    // catalogue before the platform that points to it. Destruction runs the other way round.
    testing::TempFolder folder;
    engine::TestLoop loop;
    engine::AssetCatalogue catalogue;
    ScopedPlatform platform;
};

TEST_F(ConfigManagerTest, FillsTheListsAndTheTablesInFileOrder) {
    WriteTables(FixtureTables());
    ASSERT_EQ(RunOnce(), "");
    EXPECT_TRUE(ConfigManager::IsInited());

    ASSERT_EQ(ConfigManager::DialogueGroupConfigList().size(), 2u);
    EXPECT_EQ(ConfigManager::DialogueGroupConfigList()[0].Id, 17001);
    EXPECT_EQ(ConfigManager::DialogueGroupConfigList()[1].Id, 3001);
    EXPECT_EQ(ConfigManager::DialogueConfigList(), DialogueConfig::Rows());
    EXPECT_EQ(ConfigManager::LevelGuideGroundConfigList(), LevelGuideGroundConfig::Rows());
    EXPECT_EQ(ConfigManager::LevelGuideConfigList(), LevelGuideConfig::Rows());
    EXPECT_EQ(ConfigManager::LevelInfoConfigList(), LevelInfoConfig::Rows());
    EXPECT_EQ(ConfigManager::PlotConfigList(), PlotConfig::Rows());
    EXPECT_EQ(ConfigManager::TestConfigList(), TestConfig::Rows());
    EXPECT_EQ(ConfigManager::TopicLevel6ConfigList(), TopicLevel6Config::Rows());

    EXPECT_EQ(DialogueGroupConfig::FindByID(3001).StartDialogueId, 3);
    EXPECT_EQ(DialogueConfig::FindByID(1).Msg, "你好");
    EXPECT_EQ(DialogueConfig::FindByID(2).Name, "玩家");
    EXPECT_EQ(LevelGuideGroundConfig::FindByID(1001).GuidePointsPrefab, "P");
    EXPECT_EQ(LevelGuideConfig::FindByID(10).DialogMsg, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(LevelInfoConfig::FindByID(1001).LevelBgImg, (std::vector<std::string>{"b0", "b1"}));
    EXPECT_EQ(PlotConfig::FindByID(1001).VideoPath, "Video/开场");
    // The rows of this table have no Id; they are looked up by SimpleValue.
    EXPECT_EQ(TestConfig::FindBySimpleValue(5).ObjectValue2.Item2, 2);
    EXPECT_EQ(TopicLevel6Config::FindByID(0).AnswerStr, "a|b|c");
    // The rows are copies: the catalogue keeps no table text.
    EXPECT_TRUE(catalogue.CachedOperations().empty());
}

TEST_F(ConfigManagerTest, AMissingResourceIsLoggedAndItsTableStaysEmpty) {
    auto tables = FixtureTables();
    tables.erase("PlotConfig");
    tables.erase("DialogueGroupConfig");
    WriteTables(tables);

    engine::log::ScopedLogCapture capture;
    // A missing file doesn't fail the call. It shows in the log and as an empty table, on which a
    // lookup throws.
    ASSERT_EQ(RunOnce(), "");
    std::vector<std::string> errors;
    for (const auto& line : capture.Lines()) {
        if (line.level == engine::log::Level::Error)
            errors.push_back(line.text);
    }
    // In table order, one line each.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Failed to load resource: Serialization/DialogueGroupConfig",
                          "Failed to load resource: Serialization/PlotConfig",
                      }));
    EXPECT_TRUE(ConfigManager::PlotConfigList().empty());
    EXPECT_TRUE(PlotConfig::Rows().empty());
    try {
        PlotConfig::FindByID(1001);
        ADD_FAILURE() << "found a row of a table that did not load";
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "Config Not Found:`1001`");
    }
    // The tables around them loaded.
    EXPECT_EQ(DialogueConfig::Rows().size(), 3u);
    EXPECT_EQ(TestConfig::Rows().size(), 1u);
}

TEST_F(ConfigManagerTest, AMalformedTableStopsTheLoadWhichIsNotRetried) {
    struct Case {
        const char* name;
        std::string text;
        std::string fragment;
    };
    const Case cases[] = {
        {"not an array", R"({"Id": 1001})", "LevelInfoConfig: expects a JSON array"},
        {"duplicate key", R"([{"Id": 1001}, {"Id": 1001}])",
         "LevelInfoConfig: two rows have the key 1001"},
        {"wrong type", R"([{"Id": 1001, "LevelBgImg": "b0"}])",
         "'[0].LevelBgImg' expects an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset clears the flag as well; without it this case's load would return at once, as
        // the last part of the loop shows.
        ConfigManager::ResetForTests();
        auto tables = FixtureTables();
        tables["LevelInfoConfig"] = c.text;
        WriteTables(tables);

        const std::string error = RunOnce();
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        // Tables before the broken one are filled, the ones after it stay empty.
        EXPECT_EQ(LevelGuideConfig::Rows().size(), 1u);
        // In the duplicate case even the first row, valid by itself, isn't kept: none of these
        // faults leaves a partly filled table.
        EXPECT_TRUE(LevelInfoConfig::Rows().empty());
        EXPECT_TRUE(PlotConfig::Rows().empty());
        EXPECT_TRUE(TopicLevel6Config::Rows().empty());

        // The flag is set: a later call returns at once, reads nothing and does not throw.
        const auto reads = catalogue.FileReads();
        auto again = Start();
        EXPECT_TRUE(again->done);
        EXPECT_EQ(again->error, "");
        EXPECT_EQ(catalogue.FileReads(), reads);
    }
}

TEST_F(ConfigManagerTest, OverlappingCallsWaitForOneLoad) {
    WriteTables(FixtureTables());
    auto first = Start();
    auto second = Start();
    // Both wait for the files, which are read on workers and handed back on later frames.
    EXPECT_FALSE(first->done);
    EXPECT_FALSE(second->done);
    ASSERT_TRUE(loop.StepUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->error, "");
    EXPECT_EQ(second->error, "");
    EXPECT_EQ(first->dialogueRows, 3u);
    EXPECT_EQ(second->dialogueRows, 3u)
        << "the second call came back before the tables were filled";
    // One read for each of the eight tables; a separate load for the second call would have made
    // it 16.
    EXPECT_EQ(catalogue.FileReads(), 8u);

    // A call after the load is done comes back at once.
    auto third = Start();
    EXPECT_TRUE(third->done);
    EXPECT_EQ(third->dialogueRows, 3u);
    EXPECT_EQ(catalogue.FileReads(), 8u);
}

TEST_F(ConfigManagerTest, AnOverlappingCallSeesTheLoadsError) {
    auto tables = FixtureTables();
    tables["DialogueConfig"] = "[1]";
    WriteTables(tables);
    auto first = Start();
    auto second = Start();
    ASSERT_TRUE(loop.StepUntil([&] { return first->done && second->done; }));
    EXPECT_NE(first->error.find("DialogueConfig: row [0] expects an object"), std::string::npos)
        << first->error;
    // A call that waits on the failing load gets its error too, unlike a call made after the
    // failure, which returns without one.
    EXPECT_EQ(second->error, first->error);
}

TEST_F(ConfigManagerTest, EmptyTablesLoadAsEmpty) {
    std::map<std::string, std::string> tables;
    for (const auto& [name, text] : FixtureTables())
        tables[name] = "[]";
    WriteTables(tables);
    engine::log::ScopedLogCapture capture;
    ASSERT_EQ(RunOnce(), "");
    // A table of no rows counts as loaded, so nothing is logged, though a lookup in it throws just
    // as for a table whose file is missing.
    EXPECT_EQ(capture.Count("Failed to load resource"), 0u);
    EXPECT_TRUE(ConfigManager::DialogueConfigList().empty());
    EXPECT_TRUE(LevelInfoConfig::Rows().empty());
    EXPECT_THROW(LevelInfoConfig::FindByID(1001), ConfigError);
}

}  // namespace
}  // namespace sprout
