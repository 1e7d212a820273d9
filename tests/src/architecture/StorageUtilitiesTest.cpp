// The storage utilities' keys, plain-number settings, flush behaviour and clears.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/store/MemoryStore.h"
#include "src/architecture/storage/StorageGameLevelDataUtility.h"
#include "src/architecture/storage/StorageGameLevelUtility.h"
#include "src/architecture/storage/StorageSetting.h"
#include "src/architecture/storage/StorageUserDataUtility.h"
#include "tests/src/architecture/ArchitectureFixture.h"

namespace sprout {
namespace {

class StorageSettingTest : public ::testing::Test {
  protected:
    // Has to stay above settings_, because members are initialised in declaration order and
    // settings_ is constructed from this store.
    engine::MemoryStore store_;
    StorageSetting settings_{store_};
};

TEST_F(StorageSettingTest, KeyNamesFollowTheEnumeration) {
    const char* expected[] = {"BgmVolume", "SoundVolume", "VoiceVolume",
                              "BgmSwitch", "SoundSwitch", "VoiceSwitch"};
    // An assertion rather than an expectation, because the loop below indexes both arrays with the
    // same counter.
    ASSERT_EQ(StorageSetting::kAllKeys.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Each key's position in kAllKeys must equal its enum value, so inserting an enumerator in
        // the middle fails here.
        EXPECT_EQ(static_cast<std::size_t>(StorageSetting::kAllKeys[i]), i);
        EXPECT_EQ(StorageSetting::KeyName(StorageSetting::kAllKeys[i]), expected[i]);
    }
}

TEST_F(StorageSettingTest, EmptyStoreGivesDefaultsAndWritesNothing) {
    EXPECT_EQ(settings_.LoadBgmVolume(), 1.0f);
    EXPECT_EQ(settings_.LoadSoundVolume(), 1.0f);
    EXPECT_EQ(settings_.LoadVoiceVolume(), 1.0f);
    EXPECT_TRUE(settings_.LoadBgmSwitch());
    EXPECT_TRUE(settings_.LoadSoundSwitch());
    EXPECT_TRUE(settings_.LoadVoiceSwitch());
    // Falling back to a default must leave the store untouched, so the keys are still absent after
    // all six loads and no flush has happened.
    for (StorageSetting::StorageKeys key : StorageSetting::kAllKeys)
        EXPECT_FALSE(store_.HasKey(StorageSetting::KeyName(key)));
    EXPECT_EQ(store_.FlushCount(), 0);
}

TEST_F(StorageSettingTest, VolumesAreStoredAsFloatsAndFlushed) {
    struct Case {
        const char* key;
        std::function<void(float)> save;
        std::function<float()> load;
    };
    // The lambdas reach settings_ through the captured fixture, which lets one loop drive the
    // three differently named pairs of methods.
    const Case cases[] = {
        {"BgmVolume", [&](float v) { settings_.SaveBgmVolume(v); },
         [&] { return settings_.LoadBgmVolume(); }},
        {"SoundVolume", [&](float v) { settings_.SaveSoundVolume(v); },
         [&] { return settings_.LoadSoundVolume(); }},
        {"VoiceVolume", [&](float v) { settings_.SaveVoiceVolume(v); },
         [&] { return settings_.LoadVoiceVolume(); }},
    };
    for (const auto& c : cases) {
        // The counter keeps growing across cases, since every case saves twice, so the check is
        // made against a baseline.
        int flushes = store_.FlushCount();
        c.save(0.25f);
        // -1 is a fallback that no case stores, so a missing key or a value of another type cannot
        // pass as a real volume.
        EXPECT_EQ(store_.GetFloat(c.key, -1), 0.25f) << c.key;
        EXPECT_EQ(store_.FlushCount(), flushes + 1) << c.key;
        EXPECT_EQ(c.load(), 0.25f) << c.key;
        // Zero is a real setting. If it were taken for absent, the load would return the default
        // 1.0.
        c.save(0.0f);
        EXPECT_EQ(c.load(), 0.0f) << c.key;
    }
}

TEST_F(StorageSettingTest, SwitchesAreStoredAsOneOrZeroAndOnlyOneReadsAsOn) {
    struct Case {
        const char* key;
        std::function<void(bool)> save;
        std::function<bool()> load;
    };
    const Case cases[] = {
        {"BgmSwitch", [&](bool v) { settings_.SaveBgmSwitch(v); },
         [&] { return settings_.LoadBgmSwitch(); }},
        {"SoundSwitch", [&](bool v) { settings_.SaveSoundSwitch(v); },
         [&] { return settings_.LoadSoundSwitch(); }},
        {"VoiceSwitch", [&](bool v) { settings_.SaveVoiceSwitch(v); },
         [&] { return settings_.LoadVoiceSwitch(); }},
    };
    for (const auto& c : cases) {
        int flushes = store_.FlushCount();
        c.save(false);
        // Reads the raw integer with -1 as the fallback, which tells a stored 0 from a key that is
        // missing.
        EXPECT_EQ(store_.GetInt(c.key, -1), 0) << c.key;
        EXPECT_EQ(store_.FlushCount(), flushes + 1) << c.key;
        EXPECT_FALSE(c.load()) << c.key;
        c.save(true);
        EXPECT_EQ(store_.GetInt(c.key, -1), 1) << c.key;
        EXPECT_TRUE(c.load()) << c.key;

        // The switch is on only when the integer is exactly 1. A plain non-zero test would wrongly
        // report 2 and -1 as on.
        for (int stored : {2, -1, 0}) {
            store_.SetInt(c.key, stored);
            EXPECT_FALSE(c.load()) << c.key << " = " << stored;
        }
        store_.SetString(c.key, "1");  // another type reads as absent: the default, on
        EXPECT_TRUE(c.load()) << c.key;
    }
}

TEST_F(StorageSettingTest, ClearAllDeletesTheSixKeysWithoutFlushing) {
    // Every value saved here differs from its default, so the loads after the clear show that the
    // old settings are really gone.
    settings_.SaveBgmVolume(0.1f);
    settings_.SaveSoundVolume(0.2f);
    settings_.SaveVoiceVolume(0.3f);
    settings_.SaveBgmSwitch(false);
    settings_.SaveSoundSwitch(false);
    settings_.SaveVoiceSwitch(false);
    // This key belongs to none of the settings, and its survival shows that the clear works key by
    // key instead of emptying the store.
    store_.SetString("game_version", "1.0.4");
    int flushes = store_.FlushCount();

    settings_.ClearAll();

    // The saves above have already flushed, so the count is compared with the value taken just
    // before the clear.
    EXPECT_EQ(store_.FlushCount(), flushes);
    for (StorageSetting::StorageKeys key : StorageSetting::kAllKeys)
        EXPECT_FALSE(store_.HasKey(StorageSetting::KeyName(key)));
    EXPECT_TRUE(store_.HasKey("game_version"));
    EXPECT_EQ(settings_.LoadBgmVolume(), 1.0f);
    EXPECT_EQ(settings_.LoadSoundVolume(), 1.0f);
    EXPECT_EQ(settings_.LoadVoiceVolume(), 1.0f);
    EXPECT_TRUE(settings_.LoadBgmSwitch());
    EXPECT_TRUE(settings_.LoadSoundSwitch());
    EXPECT_TRUE(settings_.LoadVoiceSwitch());
}

// The three utilities share one store, as their keys must not collide. The store is declared first
// because the others are constructed from it.
class RecordUtilitiesTest : public ::testing::Test {
  protected:
    engine::MemoryStore store_;
    StorageGameLevelUtility gameLevel_{store_};
    StorageUserDataUtility user_{store_};
    StorageGameLevelDataUtility levels_{store_};
};

TEST_F(RecordUtilitiesTest, KeyNamesFollowTheEnumerations) {
    EXPECT_EQ(
        StorageGameLevelUtility::KeyName(StorageGameLevelUtility::StorageKeys::GameLevelStorage),
        "GameLevelStorage");
    EXPECT_EQ(StorageUserDataUtility::KeyName(StorageUserDataUtility::StorageKeys::UserDataStorage),
              "UserDataStorage");
    // The sizes are asserted first, since the loop indexes kAllKeys by the length of kLevelKeys.
    ASSERT_EQ(StorageGameLevelDataUtility::kAllKeys.size(), test::kLevelKeys.size());
    for (std::size_t i = 0; i < test::kLevelKeys.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(StorageGameLevelDataUtility::kAllKeys[i]), i);
        EXPECT_EQ(StorageGameLevelDataUtility::KeyName(StorageGameLevelDataUtility::kAllKeys[i]),
                  test::kLevelKeys[i]);
    }
}

TEST_F(RecordUtilitiesTest, EmptyStoreLoadsDefaultsAndWritesNothing) {
    // An absent record and a default one look the same to the caller. The key checks further down
    // are what tell them apart in the store.
    EXPECT_EQ(gameLevel_.LoadData(), GameLevelStorageData{});
    EXPECT_EQ(user_.LoadData(), UserModelStorageData{});
    EXPECT_EQ(levels_.LoadDatLevel_1_1(), Level_1_1_Data{});
    EXPECT_EQ(levels_.LoadDatLevel_1_2(), Level_1_2_Data{});
    EXPECT_EQ(levels_.LoadDatLevel_1_3(), Level_1_3_Data{});
    EXPECT_EQ(levels_.LoadDatLevel_1_4(), Level_1_4_Data{});
    EXPECT_EQ(levels_.LoadDatLevel_1_5(), Level_1_5_Data{});
    EXPECT_EQ(levels_.LoadDatLevel_1_6(), Level_1_6_Data{});
    // None of the eight loads may leave a record behind, so the shared key list is checked after
    // all of them have run.
    for (const auto& key : test::kAllStorageKeys)
        EXPECT_FALSE(store_.HasKey(key)) << key;
    EXPECT_EQ(store_.FlushCount(), 0);
}

// Each clear deletes its own key only, and leaves durability to the next save's flush.
TEST_F(RecordUtilitiesTest, ClearsDeleteTheirKeyWithoutFlushing) {
    struct Case {
        const char* key;
        std::function<void()> clear;
    };
    // Ties each clear method to the key it should delete, with the keys written out so that a
    // method wired to the wrong record is caught.
    const Case cases[] = {
        {"GameLevelStorage", [&] { gameLevel_.ClearData(); }},
        {"UserDataStorage", [&] { user_.ClearData(); }},
        {"Level_1_1_Data", [&] { levels_.ClearDataLevel_1_1(); }},
        {"Level_1_2_Data", [&] { levels_.ClearDataLevel_1_2(); }},
        {"Level_1_3_Data", [&] { levels_.ClearDataLevel_1_3(); }},
        {"Level_1_4_Data", [&] { levels_.ClearDataLevel_1_4(); }},
        {"Level_1_5_Data", [&] { levels_.ClearDataLevel_1_5(); }},
        {"Level_1_6_Data", [&] { levels_.ClearDataLevel_1_6(); }},
    };
    for (const auto& c : cases) {
        // All the keys are written again in every round, because the previous clear removed one of
        // them.
        for (const auto& other : cases)
            store_.SetString(other.key, "{}");
        int flushes = store_.FlushCount();
        c.clear();
        EXPECT_EQ(store_.FlushCount(), flushes) << c.key;
        // For each pair the key must be present exactly when it is not the one being cleared.
        // Comparing const char* compares addresses, which works here because both loops walk the
        // same array.
        for (const auto& other : cases)
            EXPECT_EQ(store_.HasKey(other.key), other.key != c.key) << c.key << " / " << other.key;
    }
}

TEST_F(RecordUtilitiesTest, ClearAllDeletesTheSixLevelRecordsOnly) {
    // The shared list also contains settings and progress keys, which gives the clear something it
    // has to leave alone.
    for (const auto& key : test::kAllStorageKeys)
        store_.SetString(key, "{}");
    int flushes = store_.FlushCount();

    levels_.ClearAll();

    EXPECT_EQ(store_.FlushCount(), flushes);
    for (const auto& key : test::kLevelKeys)
        EXPECT_FALSE(store_.HasKey(key)) << key;
    EXPECT_TRUE(store_.HasKey("GameLevelStorage"));
    EXPECT_TRUE(store_.HasKey("UserDataStorage"));
    // One settings key stands in for the rest: clearing level records must not reset the player's
    // volume.
    EXPECT_TRUE(store_.HasKey("BgmVolume"));
}

TEST_F(RecordUtilitiesTest, SavesStoreTheJsonTextAndFlush) {
    GameLevelStorageData progress{BackMainState::ShowDialogLevel1_3, 3001, {1001, 3001}};
    gameLevel_.SaveData(progress);
    // The enum is stored as its number, here 3, and the members follow the order of the record.
    EXPECT_EQ(store_.GetString("GameLevelStorage"),
              R"({"BackMainState":3,"NowLevelId":3001,"PassLevels":[1001,3001]})");
    // Each test gets a new fixture and store, so the absolute count can be used: one save, one
    // flush.
    EXPECT_EQ(store_.FlushCount(), 1);

    // The braces build a UserModelStorageData by position, so 1 is SkinId and 4 is Age, as the
    // text below confirms.
    user_.SaveData({PlayerSexType::Female, 1, 4, "A", "B"});
    EXPECT_EQ(store_.GetString("UserDataStorage"),
              R"({"PlayerSex":1,"SkinId":1,"Age":4,"Firstname":"A","Lastname":"B"})");
    EXPECT_EQ(store_.FlushCount(), 2);
}

}  // namespace
}  // namespace sprout
