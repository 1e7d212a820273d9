// The stored records: exact text of each default record (member order, encodings), and every
// record type saved, reopened and loaded through a real SqliteStore by its storage utility.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "src/architecture/RecordJson.h"
#include "src/architecture/storage/StorageGameLevelDataUtility.h"
#include "src/architecture/storage/StorageGameLevelUtility.h"
#include "src/architecture/storage/StorageUserDataUtility.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

using LS = LevelStates::UILevel_1_1_LevelStata;

TEST(RecordsTest, DefaultRecordsWriteTheirMembersInOrder) {
    // Each record is a different type, so the call to ToText is wrapped in a function to let all
    // of them share one table.
    struct Case {
        const char* type;
        std::function<std::string()> write;
        const char* text;
    };
    // These strings fix the stored format, so renaming, reordering or adding a member changes what
    // is expected here. A null marks an optional that is unset, while CopyIsPass is a plain map
    // and starts as {}. Floats show as 0.0 and integers as 0. NowLevelState starts at 0 in
    // Level_1_3_Data but at 1 in Level_1_4_Data and Level_1_6_Data.
    const Case cases[] = {
        {"GameLevelStorageData", [] { return RecordJson::ToText(GameLevelStorageData{}); },
         R"({"BackMainState":0,"NowLevelId":-1,"PassLevels":[]})"},
        {"UserModelStorageData", [] { return RecordJson::ToText(UserModelStorageData{}); },
         R"({"PlayerSex":0,"SkinId":-1,"Age":-1,"Firstname":"","Lastname":""})"},
        {"Level_1_1_Data", [] { return RecordJson::ToText(Level_1_1_Data{}); },
         R"({"NowLevelIdx":0,"NowTopicGroupIdx":0,"NowTopicIdx":0,"NowErrorNum":0,)"
         R"("NowGroupPassNum":0,"OrdinalNumberPassGroupId":-1,"CountBackwardsPassGroupId":-1,)"
         R"("NowTopicNum":0,"NowTempTestAge":0,"OrdinalNumberTopics":null,"OrdinalEndData":null,)"
         R"("BackEndData":null,"IsEnd":false})"},
        {"Level_1_2_Data", [] { return RecordJson::ToText(Level_1_2_Data{}); },
         R"({"NowLevelType":0,"DrawThreeLevelIdx":0,"DrawThreeScore":0.0,)"
         R"("DrawThreeErrorRate":0.0,"CopyLevelIdx":0,"CopyNowImgIdx":0,"CopyIsPass":{},)"
         R"("CopyContinuousErrorNumber":0,"DrawThreeTopics":null,"CopyImgTopics":null,)"
         R"("IsEnd":false})"},
        {"Level_1_3_Data", [] { return RecordJson::ToText(Level_1_3_Data{}); },
         R"({"NowLevelState":0,"NowWordIdx":0,"TopicIsPass":null,"VocabularyTopics":null,)"
         R"("IsEnd":false})"},
        {"Level_1_4_Data", [] { return RecordJson::ToText(Level_1_4_Data{}); },
         R"({"NowLevelState":1,"NowIdx":0,"TopicIsPass":null,"LogicalTopics":null,"IsEnd":false})"},
        {"Level_1_5_Data", [] { return RecordJson::ToText(Level_1_5_Data{}); },
         R"({"AthleticsTopics":null,"IsEnd":false})"},
        {"Level_1_6_Data", [] { return RecordJson::ToText(Level_1_6_Data{}); },
         R"({"NowLevelState":1,"NowIdx":0,"TopicScore":null,"SocializeTopics":null,)"
         R"("IsEnd":false})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.write(), c.text) << c.type;
}

// Builds a nested record that mixes filled and empty parts, so one value exercises lists of
// records inside optional members at several depths.
Topics SampleTopics(const char* code) {
    Topics t;
    t.scaleCode = code;
    t.score = 4.5f;
    Questions q;
    q.score = 1;
    q.title = "582";
    q.titleEn = "582";
    q.answer = "58";
    q.selected = 2;
    // The second option leaves both of its optional texts unset, next to a first option that has
    // them.
    q.options = std::vector<Options>{{"甲", 1, "A", "甲"}, {std::nullopt, 0, "B", std::nullopt}};
    // A default question follows the filled one, which shows that unset members inside a list
    // element also survive.
    t.questions = std::vector<Questions>{q, Questions{}};
    return t;
}

// One specialisation per record: a filled record, and how its utility saves and loads it.
template <class R>
struct Access;

// The primary template is declared without a body, so adding a type to RecordTypes without a
// specialisation fails to compile.
template <>
struct Access<GameLevelStorageData> {
    // The key is spelled out here instead of being taken from the utility, so a changed key, which
    // would orphan stored data, makes the tests fail.
    static constexpr const char* kKey = "GameLevelStorage";
    static GameLevelStorageData Filled() {
        // 2001 appears twice because PassLevels is a list: order and duplicates must both be kept.
        return {BackMainState::RoleSelection, 3001, {1001, 2001, 2001}};
    }
    static void Save(engine::KeyValueStore& s, const GameLevelStorageData& r) {
        // A new utility is built for each call, here and in Load, so nothing but the store can
        // carry the record from one to the other.
        StorageGameLevelUtility(s).SaveData(r);
    }
    static GameLevelStorageData Load(engine::KeyValueStore& s) {
        return StorageGameLevelUtility(s).LoadData();
    }
};

template <>
struct Access<UserModelStorageData> {
    static constexpr const char* kKey = "UserDataStorage";
    // The values are positional and follow the member order: sex, SkinId, Age, then the two names.
    // The multi-byte first name checks that non-ASCII text passes through SQLite intact.
    static UserModelStorageData Filled() { return {PlayerSexType::Female, 2, 5, "小明", "Wang"}; }
    static void Save(engine::KeyValueStore& s, const UserModelStorageData& r) {
        StorageUserDataUtility(s).SaveData(r);
    }
    static UserModelStorageData Load(engine::KeyValueStore& s) {
        return StorageUserDataUtility(s).LoadData();
    }
};

// N is pasted into the type and method names and turned into a string for the key, so 1_1 gives
// Level_1_1_Data, SaveDataLevel_1_1 and "Level_1_1_Data". The body is variadic because braces do
// not shield commas from the preprocessor, and __VA_ARGS__ puts the pieces back together. The body
// has to use the name d, which the macro declares.
#define SPROUT_LEVEL_ACCESS(N, ...)                                             \
    template <>                                                                 \
    struct Access<Level_##N##_Data> {                                           \
        static constexpr const char* kKey = "Level_" #N "_Data";                \
        static Level_##N##_Data Filled() {                                      \
            Level_##N##_Data d;                                                 \
            __VA_ARGS__;                                                        \
            return d;                                                           \
        }                                                                       \
        static void Save(engine::KeyValueStore& s, const Level_##N##_Data& r) { \
            StorageGameLevelDataUtility(s).SaveDataLevel_##N(r);                \
        }                                                                       \
        static Level_##N##_Data Load(engine::KeyValueStore& s) {                \
            return StorageGameLevelDataUtility(s).LoadDatLevel_##N();           \
        }                                                                       \
    };

// OrdinalEndData holds two entries while BackEndData is set but empty. The latter must be stored
// as [] and come back as an empty list, not as null.
SPROUT_LEVEL_ACCESS(1_1, {
    d.NowLevelIdx = LS::CountBackwards;
    d.NowTopicGroupIdx = 4;
    d.NowTopicIdx = 1;
    d.NowErrorNum = 2;
    d.NowGroupPassNum = 1;
    d.OrdinalNumberPassGroupId = 6;
    d.CountBackwardsPassGroupId = 3;
    d.NowTopicNum = 17;
    d.NowTempTestAge = 5;
    d.OrdinalNumberTopics = SampleTopics("hearing");
    d.OrdinalEndData = std::vector<Level_1_1_Topics::Data>{{{5, 8, 2}}, {{6, 9, 4}}};
    d.BackEndData = std::vector<Level_1_1_Topics::Data>{};
    d.IsEnd = true;
})
SPROUT_LEVEL_ACCESS(1_2, {
    d.NowLevelType = LevelStates::UILevel_1_2_LevelType::Copy;
    d.DrawThreeLevelIdx = LevelStates::UILevel_1_2_Normal_LevelStata::DrawThree;
    d.DrawThreeScore = 31;
    d.DrawThreeErrorRate = 0.125f;
    d.CopyLevelIdx = LevelStates::UILevel_1_2_NormalCopy_LevelStata::Copy;
    d.CopyNowImgIdx = 7;
    d.CopyIsPass = {{0, true}, {1, false}, {6, true}};
    d.CopyContinuousErrorNumber = 1;
    d.DrawThreeTopics = SampleTopics("visual");
    d.CopyImgTopics = Topics{"attention", 0, std::vector<Questions>{}};
})
SPROUT_LEVEL_ACCESS(1_3, {
    d.NowLevelState = LevelStates::UILevel_1_3_Normal_LevelStata::Word;
    d.NowWordIdx = 12;
    d.TopicIsPass = std::map<int, int>{{0, 2}, {11, 0}};
    d.VocabularyTopics = SampleTopics("words");
})
SPROUT_LEVEL_ACCESS(1_4, {
    d.NowLevelState = LevelStates::UILevel_1_4_Normal_LevelStata::Guide;
    d.NowIdx = 3;
    d.TopicIsPass = std::map<int, bool>{{0, true}, {3, false}};
    d.LogicalTopics = SampleTopics("rpm");
    d.IsEnd = true;
})
SPROUT_LEVEL_ACCESS(1_5, {
    d.AthleticsTopics = SampleTopics("motion");
    d.IsEnd = true;
})
SPROUT_LEVEL_ACCESS(1_6, {
    d.NowLevelState = LevelStates::UILevel_1_6_Normal_LevelStata::Guide;
    d.NowIdx = 9;
    d.TopicScore = std::map<int, int>{{2, 1}, {8, 2}};
    d.SocializeTopics = SampleTopics("social");
})
#undef SPROUT_LEVEL_ACCESS

template <class R>
class StoredRecordsTest : public ::testing::Test {
  protected:
    // All members are initialised before a constructor body runs, so dir_ already exists when
    // Reopen asks for its path.
    StoredRecordsTest() { Reopen(); }

    // Closes the store (flushing what is pending, as on quitting) and opens the file again.
    engine::SqliteStore& Reopen() {
        // The old store has to be closed first. Assigning directly would open the second store
        // before the first one was destroyed, with its pending writes not yet in the file.
        // References obtained earlier from Store() are invalid after this.
        store_.reset();
        store_ = engine::SqliteStore::Open(dir_.Path() / "prefs.db");
        return *store_;
    }
    engine::SqliteStore& Store() { return *store_; }

    // Declared before store_, so it is destroyed after it and the database is closed while its
    // folder object still exists.
    testing::TempFolder dir_;
    std::unique_ptr<engine::SqliteStore> store_;
};

using RecordTypes =
    ::testing::Types<GameLevelStorageData, UserModelStorageData, Level_1_1_Data, Level_1_2_Data,
                     Level_1_3_Data, Level_1_4_Data, Level_1_5_Data, Level_1_6_Data>;
// Every TYPED_TEST below is instantiated once per listed record. The fixture is then a dependent
// base class, which is why its members are reached through this->.
TYPED_TEST_SUITE(StoredRecordsTest, RecordTypes);

TYPED_TEST(StoredRecordsTest, SavedRecordSurvivesReopening) {
    using A = Access<TypeParam>;
    const TypeParam filled = A::Filled();
    // If the sample equalled the defaults, a load that ignored the stored text would still pass.
    ASSERT_NE(filled, TypeParam{}) << "the sample must differ from the defaults";

    A::Save(this->Store(), filled);
    // Checked before reopening, because closing the store would flush as well and hide a save that
    // had not done so.
    EXPECT_FALSE(this->Store().HasPendingWrites()) << "a save flushes";
    EXPECT_EQ(this->Store().GetString(A::kKey), RecordJson::ToText(filled));

    // The reopened store has to get the record from the file, so this covers the trip to disk as
    // well as the encoding.
    EXPECT_EQ(A::Load(this->Reopen()), filled);
}

TYPED_TEST(StoredRecordsTest, AbsentOrEmptyTextLoadsDefaults) {
    using A = Access<TypeParam>;
    EXPECT_EQ(A::Load(this->Store()), TypeParam{});
    // Loading must not write the defaults back as a side effect.
    EXPECT_FALSE(this->Store().HasKey(A::kKey));

    // RecordJson rejects empty text as invalid JSON, so the defaults here come from the utility
    // handling the empty string before it parses.
    this->Store().SetString(A::kKey, "");
    EXPECT_EQ(A::Load(this->Store()), TypeParam{});
}

// Stored text from another version: its first member is missing (keeps the default), and it
// carries members this record lacks (ignored).
TYPED_TEST(StoredRecordsTest, MissingMembersKeepDefaultsUnknownOnesAreIgnored) {
    using A = Access<TypeParam>;
    const TypeParam filled = A::Filled();
    // Editing the JSON tree avoids a handwritten old text for each record type.
    RecordJson::Json json = RecordJson::Write(filled);
    // Holds both the JSON name and the member pointer of the first field, so the same entry drives
    // the erase below and the expected value.
    const auto first = std::get<0>(TypeParam::Fields());
    json.erase(std::string(first.name));
    // A nested object with a null inside checks that an unknown member is skipped whatever it
    // contains.
    json["AddedLater"] = {{"x", 1}, {"y", nullptr}};
    json["Also"] = "text";
    this->Store().SetString(A::kKey, json.dump());
    this->Store().Flush();

    TypeParam expected = filled;
    // Only the erased member goes back to its default. For Level_1_1_Data that is NowLevelIdx,
    // while the other twelve members keep their sample values.
    expected.*(first.member) = TypeParam{}.*(first.member);
    EXPECT_EQ(A::Load(this->Reopen()), expected);
}

TYPED_TEST(StoredRecordsTest, CorruptedRecordThrowsNamingKeyAndMember) {
    using A = Access<TypeParam>;
    const std::string firstName(std::get<0>(TypeParam::Fields()).name);
    struct Case {
        std::string text;
        std::string fragment;
    };
    // The first text breaks off after the colon, and the third is valid JSON with the wrong root.
    // The last gives the first member an array, which is wrong for all eight records because none
    // of them begins with a list. Putting a list member first would break that case.
    const Case cases[] = {
        {"{\"" + firstName + "\":", "invalid JSON"},
        {"not json", "invalid JSON"},
        {"[]", "expects an object"},
        {"{\"" + firstName + "\":[]}", "'" + firstName + "'"},
    };
    for (const auto& c : cases) {
        this->Store().SetString(A::kKey, c.text);
        try {
            A::Load(this->Store());
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const RecordJsonError& e) {
            std::string message = e.what();
            // The decoder sees text without knowing where it came from, so the storage key in the
            // message has to be added by the utility. It is required for parse errors and member
            // errors alike.
            EXPECT_NE(message.find(std::string("\"") + A::kKey + "\""), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        }
    }
}

// The error rate of a cancellation run with net score 0 is x/0: infinite or undefined. Such a
// record must still save and load.
TEST(Level_1_2_ErrorRateTest, NonFiniteErrorRateSurvivesSqliteStore) {
    testing::TempFolder dir;
    // All three cases share this file, and each save overwrites the record of the one before.
    const auto path = dir.Path() / "prefs.db";
    struct Case {
        float rate;
        const char* member;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), R"("DrawThreeErrorRate":"Infinity")"},
        {-std::numeric_limits<float>::infinity(), R"("DrawThreeErrorRate":"-Infinity")"},
        {std::numeric_limits<float>::quiet_NaN(), R"("DrawThreeErrorRate":"NaN")"},
    };
    for (const auto& c : cases) {
        Level_1_2_Data data = Access<Level_1_2_Data>::Filled();
        data.DrawThreeErrorRate = c.rate;
        {
            // The inner scope destroys this store before the file is opened again below, so the
            // load cannot be served from its memory.
            auto store = engine::SqliteStore::Open(path);
            StorageGameLevelDataUtility(*store).SaveDataLevel_1_2(data);
            EXPECT_NE(store->GetString("Level_1_2_Data").find(c.member), std::string::npos);
        }
        auto store = engine::SqliteStore::Open(path);
        Level_1_2_Data back = StorageGameLevelDataUtility(*store).LoadDatLevel_1_2();
        // An equality check would fail for NaN even after a correct load.
        if (std::isnan(c.rate)) {
            EXPECT_TRUE(std::isnan(back.DrawThreeErrorRate));
        } else {
            EXPECT_EQ(back.DrawThreeErrorRate, c.rate);
        }
        // A NaN member would make the whole records compare unequal, so the rate, already checked
        // above, is set to 0 on both sides before the remaining members are compared.
        back.DrawThreeErrorRate = data.DrawThreeErrorRate = 0;
        EXPECT_EQ(back, data) << c.member;
    }
}

TEST(RecordsTest, IntegerKeyMapsAreObjectsWithDecimalMembers) {
    testing::TempFolder dir;
    const auto path = dir.Path() / "prefs.db";
    Level_1_4_Data data;
    data.TopicIsPass = std::map<int, bool>{{0, true}, {3, false}};
    {
        auto store = engine::SqliteStore::Open(path);
        StorageGameLevelDataUtility(*store).SaveDataLevel_1_4(data);
        // Parsing the stored text isolates the one member, so this check does not depend on the
        // rest of the record's layout.
        auto json = RecordJson::Json::parse(store->GetString("Level_1_4_Data"));
        EXPECT_EQ(json["TopicIsPass"].dump(), R"({"0":true,"3":false})");
    }
    auto store = engine::SqliteStore::Open(path);
    // Reading through a second store shows that the keys "0" and "3" turn back into the integers 0
    // and 3.
    EXPECT_EQ(StorageGameLevelDataUtility(*store).LoadDatLevel_1_4().TopicIsPass, data.TopicIsPass);
}

TEST(RecordsTest, MissingNowLevelStateLoadsTheTypesDefault) {
    // Nothing is reopened in this test, so an in-memory store is enough.
    engine::MemoryStore store;
    StorageGameLevelDataUtility utility(store);
    // Each text holds one unrelated member, so the state has to come from the record's own
    // initialiser.
    store.SetString("Level_1_3_Data", R"({"NowWordIdx":4})");
    store.SetString("Level_1_4_Data", R"({"NowIdx":4})");
    store.SetString("Level_1_6_Data", R"({"NowIdx":4})");

    EXPECT_EQ(utility.LoadDatLevel_1_3().NowLevelState,
              LevelStates::UILevel_1_3_Normal_LevelStata::Guide);
    // The default here has the value 1, as the first table shows, so an enum that was merely
    // zeroed would not match. The same holds for Level_1_6_Data.
    EXPECT_EQ(utility.LoadDatLevel_1_4().NowLevelState,
              LevelStates::UILevel_1_4_Normal_LevelStata::Normal);
    EXPECT_EQ(utility.LoadDatLevel_1_6().NowLevelState,
              LevelStates::UILevel_1_6_Normal_LevelStata::Normal);
    // Shows that the stored text was really read: a load that fell back to a default record would
    // give 0.
    EXPECT_EQ(utility.LoadDatLevel_1_4().NowIdx, 4);
}

}  // namespace
}  // namespace sprout
