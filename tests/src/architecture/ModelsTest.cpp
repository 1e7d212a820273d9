// The nine models inside a container of their own on an in-memory store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "src/architecture/RecordJson.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/ILevel_1_1_Model.h"
#include "src/architecture/models/ILevel_1_2_Model.h"
#include "src/architecture/models/ILevel_1_3_Model.h"
#include "src/architecture/models/ILevel_1_4_Model.h"
#include "src/architecture/models/ILevel_1_5_Model.h"
#include "src/architecture/models/ILevel_1_6_Model.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/architecture/models/IUserModel.h"
#include "src/architecture/storage/IStorageSettingUtility.h"
#include "tests/src/architecture/ArchitectureFixture.h"

namespace sprout {
namespace {

using ModelsTest = test::ArchitectureFixture;

TEST_F(ModelsTest, LoadingFromAnEmptyStoreGivesDefaultsAndWritesNothing) {
    // Building initialises the models, and the explicit GetStorage calls then load again. A
    // missing record counts as a fresh start in both cases, not as an error.
    OrrinArchitecture& arch = Build();
    arch.GetModel<IUserModel>().GetStorage();
    arch.GetModel<IGameLevelModel>().GetStorage();
    arch.GetModel<ILevel_1_1_Model>().GetStorage();
    arch.GetModel<ILevel_1_4_Model>().GetStorage();
    arch.GetModel<ILevel_1_6_Model>().GetStorage();

    const auto& progress = arch.GetModel<IGameLevelModel>().GameLevelStorageData();
    EXPECT_EQ(progress.NowLevelId, -1);
    EXPECT_TRUE(progress.PassLevels.empty());
    EXPECT_EQ(progress.BackMainState, BackMainState::None);
    const auto& user = arch.GetModel<IUserModel>().UserModelStorageData();
    EXPECT_EQ(user.Age, -1);
    EXPECT_EQ(user.SkinId, -1);
    EXPECT_EQ(user.PlayerSex, PlayerSexType::Male);
    EXPECT_EQ(arch.GetModel<ILevel_1_1_Model>().LevelData().NowLevelIdx,
              LevelStates::UILevel_1_1_LevelStata::GuideOrdinalNumber);
    EXPECT_EQ(arch.GetModel<ILevel_1_4_Model>().LevelData().NowLevelState,
              LevelStates::UILevel_1_4_Normal_LevelStata::Normal);
    EXPECT_EQ(arch.GetModel<ILevel_1_6_Model>().LevelData().NowLevelState,
              LevelStates::UILevel_1_6_Normal_LevelStata::Normal);

    // Loading must not write the defaults back. A stored key would make a player who has not
    // started look like one with saved data.
    EXPECT_TRUE(KeysPresent().empty());
    EXPECT_EQ(Store().FlushCount(), 0);
}

// ClearStorage forgets the stored copy only; SaveStorage then writes the same record back.
TEST_F(ModelsTest, ClearStorageThenSaveStorageWritesTheRecordBackUnchanged) {
    OrrinArchitecture& arch = Build();
    // The function members let one loop run the same steps on models of different types. They
    // capture references into the container, so it must not be rebuilt while the table is in use.
    struct Case {
        const char* key;
        std::function<void()> fill;
        std::function<std::string()> text;  // of the in-memory record
        std::function<void()> clear, save, load;
    };
    auto& progress = arch.GetModel<IGameLevelModel>();
    auto& user = arch.GetModel<IUserModel>();
    auto& level3 = arch.GetModel<ILevel_1_3_Model>();
    auto& level5 = arch.GetModel<ILevel_1_5_Model>();
    const Case cases[] = {
        {"GameLevelStorage",
         [&] {
             // The accessor returns the live record by reference, so this assignment changes
             // memory only. Nothing reaches the store until SaveStorage is called.
             progress.GameLevelStorageData() = {BackMainState::ShowDialogLevel1_2, 2001, {2001}};
         },
         [&] { return RecordJson::ToText(progress.GameLevelStorageData()); },
         [&] { progress.ClearStorage(); }, [&] { progress.SaveStorage(); },
         [&] { progress.GetStorage(); }},
        {"UserDataStorage",
         [&] {
             user.UserModelStorageData() = {PlayerSexType::Female, 1, 6, "F", "L"};
         },
         [&] { return RecordJson::ToText(user.UserModelStorageData()); },
         [&] { user.ClearStorage(); }, [&] { user.SaveStorage(); }, [&] { user.GetStorage(); }},
        {"Level_1_3_Data",
         [&] {
             level3.LevelData().NowWordIdx = 5;
             // An optional map with integer keys is the kind of field most easily lost on the way
             // through text, since JSON object keys are strings.
             level3.LevelData().TopicIsPass = std::map<int, int>{{4, 2}};
         },
         [&] { return RecordJson::ToText(level3.LevelData()); }, [&] { level3.ClearStorage(); },
         [&] { level3.SaveStorage(); }, [&] { level3.GetStorage(); }},
        {"Level_1_5_Data",
         [&] {
             level5.LevelData().AthleticsTopics = Topics{"motion", 3, {}};
         },
         [&] { return RecordJson::ToText(level5.LevelData()); }, [&] { level5.ClearStorage(); },
         [&] { level5.SaveStorage(); }, [&] { level5.GetStorage(); }},
    };
    for (const auto& c : cases) {
        c.fill();
        const std::string before = c.text();
        // Saving first puts the key in the store, so its absence after the clear proves a removal.
        c.save();
        c.clear();
        EXPECT_FALSE(Store().HasKey(c.key)) << c.key;
        EXPECT_EQ(c.text(), before) << c.key << ": the in-memory record is untouched";

        // The second save has only the in-memory record to work from, as the stored copy is gone.
        // Equal text shows that clearing did not touch a field.
        c.save();
        EXPECT_EQ(Store().GetString(c.key), before) << c.key;
        // Loading parses the text just written, and the record must then produce the same text, so
        // no field is changed by the round trip.
        c.load();
        EXPECT_EQ(c.text(), before) << c.key;
    }
}

// GetStorage passes the parse error on to its caller. DataInitCommand is the place where such an
// error is turned into a log line and a fresh level.
TEST_F(ModelsTest, CorruptedRecordThrowsAndKeepsTheInMemoryRecord) {
    OrrinArchitecture& arch = Build();
    auto& level2 = arch.GetModel<ILevel_1_2_Model>();
    // 4 differs from the default, so a record that was reset by the failed load would be noticed.
    level2.LevelData().CopyNowImgIdx = 4;
    // "one" cannot become an integer key, so parsing fails partway through the record.
    Store().SetString("Level_1_2_Data", R"({"CopyIsPass":{"one":true}})");

    EXPECT_THROW(level2.GetStorage(), RecordJsonError);
    // The load may replace the record only after the whole text has been parsed. Filling it field
    // by field would leave a mix of old and new values after the exception.
    EXPECT_EQ(level2.LevelData().CopyNowImgIdx, 4);
}

// The sex selects the first part of the prefix and the skin number, 0 to 2, the second. Female
// with skin 2 gives "女_非洲_01_". The strings have to match the image names exactly.
TEST_F(ModelsTest, RoleImagePrefixFollowsSexAndSkin) {
    auto& user = Build().GetModel<IUserModel>();
    struct Case {
        PlayerSexType sex;
        int skin;
        const char* prefix;
    };
    const Case cases[] = {
        {PlayerSexType::Male, 0, "男_亚洲_01_"},   {PlayerSexType::Male, 1, "男_欧洲_01_"},
        {PlayerSexType::Male, 2, "男_非洲_01_"},   {PlayerSexType::Female, 0, "女_亚洲_01_"},
        {PlayerSexType::Female, 1, "女_欧洲_01_"}, {PlayerSexType::Female, 2, "女_非洲_01_"},
    };
    for (const auto& c : cases) {
        user.UserModelStorageData().PlayerSex = c.sex;
        user.UserModelStorageData().SkinId = c.skin;
        // A capture inside the loop starts empty for each row, so a warning from one row is not
        // counted against another.
        engine::log::ScopedLogCapture log;
        EXPECT_EQ(user.GetCharacterPaintingImgPrefix(), c.prefix);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(ModelsTest, RoleImagePrefixWithoutAChosenRoleIsTheFirstMaleLookWithAWarning) {
    auto& user = Build().GetModel<IUserModel>();
    struct Case {
        PlayerSexType sex;
        int skin;
    };
    // The rows cover no sex, a skin below and above the range 0 to 2, and a number that is no enum
    // value. Male with -1 is also what a fresh user record holds. Female with 7 still gives the
    // male prefix: the sex is not kept when the skin is invalid.
    const Case cases[] = {{PlayerSexType::None, 0},
                          {PlayerSexType::Male, -1},
                          {PlayerSexType::Male, 3},
                          {PlayerSexType::Female, 7},
                          {static_cast<PlayerSexType>(9), 1}};
    for (const auto& c : cases) {
        user.UserModelStorageData().PlayerSex = c.sex;
        user.UserModelStorageData().SkinId = c.skin;
        engine::log::ScopedLogCapture log;
        EXPECT_EQ(user.GetCharacterPaintingImgPrefix(), "男_亚洲_01_");
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, engine::log::Level::Warning);
    }
}

// Records what the settings model told the audio side.
class RecordingListener final : public IAudioSettingsListener {
  public:
    // The callbacks carry no value, so the name is all there is to record. Keeping a list instead
    // of flags also reveals repeated and unexpected calls.
    void ApplyBGMVolume() override { calls.push_back("BGMVolume"); }
    void ApplySoundVolume() override { calls.push_back("SoundVolume"); }
    void ApplyVoiceVolume() override { calls.push_back("VoiceVolume"); }
    void ApplySwitches() override { calls.push_back("Switches"); }
    std::vector<std::string> calls;
};

using SettingModelTest = test::ArchitectureFixture;

TEST_F(SettingModelTest, InitialisationLoadsStoredValuesAndWritesNothing) {
    // The values must be stored before Build(), because the settings model reads them while it
    // initialises and this test makes no separate load call.
    Store().SetFloat("BgmVolume", 0.2f);
    Store().SetFloat("SoundVolume", 0.4f);
    Store().SetInt("BgmSwitch", 0);
    Store().SetInt("VoiceSwitch", 5);  // anything but 1 is off

    auto& settings = Build().GetModel<ISettingModel>();

    EXPECT_EQ(settings.BGMVolume().Get(), 0.2f);
    EXPECT_EQ(settings.SoundVolume().Get(), 0.4f);
    // A missing key falls back to full volume on its own, without affecting the settings that are
    // stored.
    EXPECT_EQ(settings.VoiceVolume().Get(), 1.0f);
    EXPECT_FALSE(settings.BGMSwitch().Get());
    EXPECT_TRUE(settings.SoundSwitch().Get());
    EXPECT_FALSE(settings.VoiceSwitch().Get());
    EXPECT_EQ(Store().FlushCount(), 0);
    EXPECT_FALSE(Store().HasKey("VoiceVolume"));
    // The switch reads as off, yet the stored 5 is not rewritten as 0. Loading a value must not
    // trigger the save that a later change does.
    EXPECT_EQ(Store().GetInt("VoiceSwitch"), 5);
}

// An unset switch means on, while a stored number other than 1 means off, so the two cases must
// stay distinct when loading.
TEST_F(SettingModelTest, EmptyStoreGivesFullVolumeAndAllOnWithoutWriting) {
    auto& settings = Build().GetModel<ISettingModel>();
    EXPECT_EQ(settings.BGMVolume().Get(), 1.0f);
    EXPECT_EQ(settings.SoundVolume().Get(), 1.0f);
    EXPECT_EQ(settings.VoiceVolume().Get(), 1.0f);
    EXPECT_TRUE(settings.BGMSwitch().Get());
    EXPECT_TRUE(settings.SoundSwitch().Get());
    EXPECT_TRUE(settings.VoiceSwitch().Get());
    EXPECT_TRUE(KeysPresent().empty());
    EXPECT_EQ(Store().FlushCount(), 0);
}

TEST_F(SettingModelTest, EachChangeIsSavedAtOnceAndTellsTheAudioSide) {
    auto& settings = Build().GetModel<ISettingModel>();
    RecordingListener listener;
    // The listener is a local object, while the container belongs to the fixture and outlives it.
    // It therefore has to be detached before the test ends.
    settings.SetAudioSettingsListener(&listener);
    struct Case {
        const char* key;
        std::function<void()> change;
        std::function<bool()> stored;  // the store holds the new value
        const char* call;
    };
    // The order of the rows matters. The sound switch starts on, so it is turned off first and on
    // again later; setting it to true at the start would be no change and would save nothing.
    // Reading with a default of -1 tells a stored 0 from a missing key.
    const Case cases[] = {
        {"SoundSwitch", [&] { settings.SoundSwitch().Set(false); },
         [&] { return Store().GetInt("SoundSwitch", -1) == 0; }, "Switches"},
        {"BgmSwitch", [&] { settings.BGMSwitch().Set(false); },
         [&] { return Store().GetInt("BgmSwitch", -1) == 0; }, "Switches"},
        {"VoiceSwitch", [&] { settings.VoiceSwitch().Set(false); },
         [&] { return Store().GetInt("VoiceSwitch", -1) == 0; }, "Switches"},
        {"SoundSwitch on", [&] { settings.SoundSwitch().Set(true); },
         [&] { return Store().GetInt("SoundSwitch", -1) == 1; }, "Switches"},
        {"BgmVolume", [&] { settings.BGMVolume().Set(0.3f); },
         [&] { return Store().GetFloat("BgmVolume", -1) == 0.3f; }, "BGMVolume"},
        {"SoundVolume", [&] { settings.SoundVolume().Set(0.6f); },
         [&] { return Store().GetFloat("SoundVolume", -1) == 0.6f; }, "SoundVolume"},
        {"VoiceVolume", [&] { settings.VoiceVolume().Set(0.0f); },
         [&] { return Store().GetFloat("VoiceVolume", -1) == 0.0f; }, "VoiceVolume"},
    };
    for (const auto& c : cases) {
        // Emptying the list and taking a new flush baseline isolates the row, so the checks below
        // expect exactly one call and one flush from a single change.
        listener.calls.clear();
        int flushes = Store().FlushCount();
        c.change();
        EXPECT_TRUE(c.stored()) << c.key;
        EXPECT_EQ(Store().FlushCount(), flushes + 1) << c.key;
        // The three switches share one callback, while each volume has its own.
        EXPECT_EQ(listener.calls, std::vector<std::string>{c.call}) << c.key;
    }
    settings.SetAudioSettingsListener(nullptr);
}

TEST_F(SettingModelTest, UnchangedValueSavesNothingAndNoListenerIsFine) {
    auto& settings = Build().GetModel<ISettingModel>();
    // These equal the defaults the model loaded from the empty store, so neither call counts as a
    // change.
    settings.BGMVolume().Set(1.0f);
    settings.SoundSwitch().Set(true);
    EXPECT_EQ(Store().FlushCount(), 0);

    settings.VoiceSwitch().Set(false);  // no listener attached: only saved
    EXPECT_EQ(Store().GetInt("VoiceSwitch", -1), 0);
}

// The settings storage's ClearAll resets the stored copies only; the model keeps its values.
TEST_F(SettingModelTest, ClearAllLeavesTheModelButLoadsGiveDefaults) {
    OrrinArchitecture& arch = Build();
    auto& settings = arch.GetModel<ISettingModel>();
    // All six values are moved off their defaults, and saved by doing so. Otherwise a ClearAll
    // that did nothing could not be told from one that works.
    settings.BGMVolume().Set(0.5f);
    settings.SoundVolume().Set(0.5f);
    settings.VoiceVolume().Set(0.5f);
    settings.BGMSwitch().Set(false);
    settings.SoundSwitch().Set(false);
    settings.VoiceSwitch().Set(false);

    auto& storage = arch.GetUtility<IStorageSettingUtility>();
    storage.ClearAll();

    // The Load methods read the store directly and bypass the model, so they show the defaults.
    EXPECT_EQ(storage.LoadBgmVolume(), 1.0f);
    EXPECT_EQ(storage.LoadSoundVolume(), 1.0f);
    EXPECT_EQ(storage.LoadVoiceVolume(), 1.0f);
    EXPECT_TRUE(storage.LoadBgmSwitch());
    EXPECT_TRUE(storage.LoadSoundSwitch());
    EXPECT_TRUE(storage.LoadVoiceSwitch());
    // The model is not told about the clearing, so from here on it and the store disagree.
    EXPECT_EQ(settings.BGMVolume().Get(), 0.5f);
    EXPECT_FALSE(settings.SoundSwitch().Get());
}

}  // namespace
}  // namespace sprout
