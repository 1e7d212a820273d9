// The seven commands, run through a container of their own on an in-memory store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "src/architecture/RecordJson.h"
#include "src/architecture/commands/ClearDataCommand.h"
#include "src/architecture/commands/DataInitCommand.h"
#include "src/architecture/commands/DataRestoreLumoCommand.h"
#include "src/architecture/commands/GameLevelSetBackMainStateCommand.h"
#include "src/architecture/commands/GameLevelSetNowLevelIdCommand.h"
#include "src/architecture/commands/GameLevelSetPassLevelCommand.h"
#include "src/architecture/commands/UserSetSexCommand.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/ILevel_1_2_Model.h"
#include "src/architecture/models/ILevel_1_3_Model.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/architecture/models/ILevel_1_5_Model.h"
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/architecture/models/IUserModel.h"
#include "tests/src/architecture/ArchitectureFixture.h"

namespace sprout {
namespace {

// Progress and LevelsHoldStoredData go through Arch(), which dereferences the container, so a test
// must call Build() or StoreProgressAndLevels() before either of them.
class CommandsTest : public test::ArchitectureFixture {
  protected:
    IGameLevelModel& Progress() { return Arch().GetModel<IGameLevelModel>(); }

    // Stores some progress and a saved record for every level, then loads them all.
    void StoreProgressAndLevels(std::vector<int> passLevels) {
        // The current level 4001 and the dialog state are both non-default, which lets a test tell
        // progress left alone from progress that was reset to -1 and None.
        Store().SetString("GameLevelStorage",
                          RecordJson::ToText(GameLevelStorageData{BackMainState::ShowDialogLevel1_4,
                                                                  4001, std::move(passLevels)}));
        // One non-default field per record is enough, because LevelsHoldStoredData checks exactly
        // these six fields. A field changed here has to change there too.
        Store().SetString("Level_1_1_Data", R"({"NowTopicNum":3})");
        Store().SetString("Level_1_2_Data", R"({"CopyNowImgIdx":3})");
        Store().SetString("Level_1_3_Data", R"({"NowWordIdx":3})");
        Store().SetString("Level_1_4_Data", R"({"NowIdx":3})");
        Store().SetString("Level_1_5_Data", R"({"IsEnd":true})");
        Store().SetString("Level_1_6_Data", R"({"NowIdx":3})");
        // The container is built after the writes because models may read the store while they
        // initialise. The command then loads the records into the models without flushing the
        // store.
        Build().SendCommand<DataInitCommand>();
    }

    // Whether every level model holds its stored (non-default) record, or all hold defaults.
    std::vector<bool> LevelsHoldStoredData() {
        // The flags run from level 1_1 to 1_6. Callers compare them with six equal values, so a
        // command that handles only some of the levels fails whichever outcome is expected.
        OrrinArchitecture& a = Arch();
        return {a.GetModel<ILevel_1_1_Model>().LevelData().NowTopicNum == 3,
                a.GetModel<ILevel_1_2_Model>().LevelData().CopyNowImgIdx == 3,
                a.GetModel<ILevel_1_3_Model>().LevelData().NowWordIdx == 3,
                a.GetModel<ILevel_1_4_Model>().LevelData().NowIdx == 3,
                a.GetModel<ILevel_1_5_Model>().LevelData().IsEnd,
                a.GetModel<ILevel_1_6_Model>().LevelData().NowIdx == 3};
    }
};

// The command turns the comma-separated codes into level ids and compares them with the stored
// ones as sets. Equal sets leave everything as it is. Different sets replace the passed levels
// with the host's, reset the rest of the progress and drop the level records, both stored and in
// memory.
TEST_F(CommandsTest, DataRestoreLumoReconcilesWithTheHostList) {
    struct Case {
        const char* name;
        const char* passCode;
        std::vector<int> stored;
        bool changes;
        std::vector<int> after;
    };
    // "visual" and "attention" both stand for 2001, so naming both matches a stored {2001}. When
    // the list does replace the progress, duplicates are kept: "attention,,Hearing,social,visual"
    // skips the empty piece and the capitalised code and gives 2001, 6001, 2001.
    const Case cases[] = {
        {"same set, other order", "hearing,rpm", {4001, 1001}, false, {4001, 1001}},
        {"host has fewer", "hearing", {1001, 4001}, true, {1001}},
        {"both empty", "", {}, false, {}},
        {"one level named twice", "visual,attention", {2001}, false, {2001}},
        {"host has more", "words,rpm", {3001}, true, {3001, 4001}},
        {"pieces kept in order, unknown and empty skipped",
         "attention,,Hearing,social,visual",
         {},
         true,
         {2001, 6001, 2001}},
        {"nothing recognised clears progress", "bogus", {5001}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row keeps records deleted or rewritten by one row from influencing
        // the next.
        FreshStore();
        StoreProgressAndLevels(c.stored);
        // The baseline is taken after the setup, so a later difference can only come from the
        // command under test.
        int flushes = Store().FlushCount();
        // Capturing starts after the setup as well; otherwise a line logged while loading would
        // break the check for exactly one line.
        engine::log::ScopedLogCapture log;

        Arch().SendCommand(DataRestoreLumoCommand(c.passCode));

        const auto& progress = Progress().GameLevelStorageData();
        EXPECT_EQ(progress.PassLevels, c.after);
        const bool mismatchLogged = log.Contains("本地数据和url数据不统一");
        EXPECT_EQ(mismatchLogged, c.changes);
        if (c.changes) {
            auto lines = log.Lines();
            // This has to stop the test on failure, since the next line indexes the first entry.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, engine::log::Level::Info);
            EXPECT_EQ(progress.NowLevelId, -1);
            EXPECT_EQ(progress.BackMainState, BackMainState::None);
            // The reset must reach the store too, or the next start would load the old progress
            // again.
            EXPECT_EQ(Store().GetString("GameLevelStorage"), RecordJson::ToText(progress));
            for (const auto& key : test::kLevelKeys)
                EXPECT_FALSE(Store().HasKey(key)) << key;
            EXPECT_EQ(LevelsHoldStoredData(), std::vector<bool>(6, false));
        } else {
            // These are the values StoreProgressAndLevels wrote. Together with the unchanged flush
            // count they show that a matching list neither resets nor saves. The stored order is
            // kept as well: {4001, 1001} is not rearranged to follow the host's "hearing,rpm".
            EXPECT_EQ(progress.NowLevelId, 4001);
            EXPECT_EQ(progress.BackMainState, BackMainState::ShowDialogLevel1_4);
            EXPECT_EQ(Store().FlushCount(), flushes);
            for (const auto& key : test::kLevelKeys)
                EXPECT_TRUE(Store().HasKey(key)) << key;
            EXPECT_EQ(LevelsHoldStoredData(), std::vector<bool>(6, true));
        }
    }
}

// Each new id is appended in the order sent and costs one flush, so two commands give a count of
// 2.
TEST_F(CommandsTest, SetPassLevelAppendsNewIdsAndSavesNothingForAPresentOne) {
    Build();
    Arch().SendCommand(GameLevelSetPassLevelCommand(1001));
    Arch().SendCommand(GameLevelSetPassLevelCommand(4001));
    EXPECT_EQ(Store().FlushCount(), 2);
    EXPECT_EQ(Store().GetString("GameLevelStorage"),
              R"({"BackMainState":0,"NowLevelId":-1,"PassLevels":[1001,4001]})");

    // With the key removed, a save by the repeated command would show up as the key coming back.
    // The deletion itself does not flush, so the count stays at 2.
    Store().DeleteKey("GameLevelStorage");
    Arch().SendCommand(GameLevelSetPassLevelCommand(1001));
    EXPECT_EQ(Store().FlushCount(), 2);
    EXPECT_FALSE(Store().HasKey("GameLevelStorage"));
    EXPECT_EQ(Progress().GameLevelStorageData().PassLevels, (std::vector<int>{1001, 4001}));
}

TEST_F(CommandsTest, SettersChangeTheirRecordAndSave) {
    Build();
    Arch().SendCommand(GameLevelSetNowLevelIdCommand(3001));
    EXPECT_EQ(Store().GetString("GameLevelStorage"),
              R"({"BackMainState":0,"NowLevelId":3001,"PassLevels":[]})");
    EXPECT_EQ(Store().FlushCount(), 1);

    // RoleSelection is stored as the number 7. The text must still hold level 3001 from the
    // command before, because a setter changes its own field and saves the whole record.
    Arch().SendCommand(GameLevelSetBackMainStateCommand(BackMainState::RoleSelection));
    EXPECT_EQ(Store().GetString("GameLevelStorage"),
              R"({"BackMainState":7,"NowLevelId":3001,"PassLevels":[]})");
    EXPECT_EQ(Store().FlushCount(), 2);

    // The user record lives under its own key, but the flush count belongs to the whole store and
    // so goes on from 2 to 3. Age was not set and is written as its default, -1.
    Arch().SendCommand(UserSetSexCommand(PlayerSexType::Female, 2));
    EXPECT_EQ(Store().GetString("UserDataStorage"),
              R"({"PlayerSex":1,"SkinId":2,"Age":-1,"Firstname":"","Lastname":""})");
    EXPECT_EQ(Store().FlushCount(), 3);
}

TEST_F(CommandsTest, DataInitLoadsEveryModelFromTheStore) {
    // Written before the helper runs, because the helper sends the loading command. Fields absent
    // from the text keep their defaults.
    Store().SetString("UserDataStorage", R"({"Age":5,"Firstname":"小明"})");
    StoreProgressAndLevels({1001});
    EXPECT_EQ(Arch().GetModel<IUserModel>().UserModelStorageData().Age, 5);
    EXPECT_EQ(Arch().GetModel<IUserModel>().UserModelStorageData().Firstname, "小明");
    EXPECT_EQ(Progress().GameLevelStorageData().PassLevels, std::vector<int>{1001});
    EXPECT_EQ(LevelsHoldStoredData(), std::vector<bool>(6, true));
    EXPECT_EQ(Store().FlushCount(), 0);
}

TEST_F(CommandsTest, DataInitStartsALevelAfreshWhenItsRecordCannotBeRead) {
    // The keys of this map are integers, so "first" makes the whole record unreadable.
    Store().SetString("Level_1_3_Data", R"({"TopicIsPass":{"first":1}})");
    Store().SetString("Level_1_4_Data", R"({"NowIdx":5})");
    // Building comes before the capture, which leaves only the command's own messages to count.
    Build();
    engine::log::ScopedLogCapture log;
    Arch().SendCommand<DataInitCommand>();
    // The broken record costs its own level only, with a line naming it and what is wrong.
    EXPECT_EQ(log.Count("Level 1_3: stored record \"Level_1_3_Data\" cannot be read"), 1u);
    EXPECT_TRUE(log.Contains("TopicIsPass"));
    // The unreadable record is removed from the store, so a later load finds nothing and starts
    // from defaults instead of failing again.
    EXPECT_FALSE(Store().HasKey("Level_1_3_Data"));
    EXPECT_EQ(Arch().GetModel<ILevel_1_3_Model>().LevelData(), Level_1_3_Data{});
    EXPECT_EQ(Arch().GetModel<ILevel_1_4_Model>().LevelData().NowIdx, 5);
}

TEST_F(CommandsTest, ClearDataErasesStoredDataAndReloadsDefaults) {
    Store().SetString("UserDataStorage", R"({"Age":5})");
    Store().SetFloat("BgmVolume", 0.5f);
    Store().SetInt("SoundSwitch", 0);
    // This key and the next are not among those the storage utilities write, and clearing must
    // leave them in place.
    Store().SetString("game_version", "1.0.4");
    Store().SetString("lumo_testId", "42");
    StoreProgressAndLevels({1001, 2001});
    auto& settings = Arch().GetModel<ISettingModel>();
    // The rest of the test depends on the stored 0.5 having been loaded. With the default of 1.0,
    // the check at the end could not show that live settings survive.
    ASSERT_EQ(settings.BGMVolume().Get(), 0.5f);

    Arch().SendCommand<ClearDataCommand>();

    // KeysPresent looks only at the keys in kAllStorageKeys, which is why the two other keys are
    // checked separately.
    EXPECT_TRUE(KeysPresent().empty());
    EXPECT_TRUE(Store().HasKey("game_version"));
    EXPECT_TRUE(Store().HasKey("lumo_testId"));
    EXPECT_EQ(Progress().GameLevelStorageData(), GameLevelStorageData{});
    EXPECT_EQ(Arch().GetModel<IUserModel>().UserModelStorageData(), UserModelStorageData{});
    EXPECT_EQ(LevelsHoldStoredData(), std::vector<bool>(6, false));
    // Live settings stay; only their stored copies went.
    EXPECT_EQ(settings.BGMVolume().Get(), 0.5f);
    EXPECT_FALSE(settings.SoundSwitch().Get());
}

}  // namespace
}  // namespace sprout
