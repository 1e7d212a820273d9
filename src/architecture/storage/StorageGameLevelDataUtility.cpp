/*
 * Stores each of the six level records under its own key. Every operation maps an enum key to its
 * text with KeyName and passes it to StoredRecord, which does the work on the shared store_. Each
 * level's save, load and clear must name the same key, or they would act on different records.
 */
#include "src/architecture/storage/StorageGameLevelDataUtility.h"

#include "src/architecture/storage/StoredRecord.h"

namespace sprout {

// These strings identify records already in the store; changing one would leave the old record
// unread under its former name.
std::string_view StorageGameLevelDataUtility::KeyName(StorageKeys key) {
    switch (key) {
        case StorageKeys::Level_1_1_Data:
            return "Level_1_1_Data";
        case StorageKeys::Level_1_2_Data:
            return "Level_1_2_Data";
        case StorageKeys::Level_1_3_Data:
            return "Level_1_3_Data";
        case StorageKeys::Level_1_4_Data:
            return "Level_1_4_Data";
        case StorageKeys::Level_1_5_Data:
            return "Level_1_5_Data";
        case StorageKeys::Level_1_6_Data:
            return "Level_1_6_Data";
    }
    // Reached only when key matches none of the cases above.
    return "";
}

void StorageGameLevelDataUtility::SaveDataLevel_1_1(const Level_1_1_Data& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::Level_1_1_Data), data);
}
// The record type is given explicitly, since neither argument tells Load what to build.
Level_1_1_Data StorageGameLevelDataUtility::LoadDatLevel_1_1() const {
    return StoredRecord::Load<Level_1_1_Data>(store_, KeyName(StorageKeys::Level_1_1_Data));
}
void StorageGameLevelDataUtility::ClearDataLevel_1_1() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::Level_1_1_Data));
}

void StorageGameLevelDataUtility::SaveDataLevel_1_2(const Level_1_2_Data& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::Level_1_2_Data), data);
}
Level_1_2_Data StorageGameLevelDataUtility::LoadDatLevel_1_2() const {
    return StoredRecord::Load<Level_1_2_Data>(store_, KeyName(StorageKeys::Level_1_2_Data));
}
void StorageGameLevelDataUtility::ClearDataLevel_1_2() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::Level_1_2_Data));
}

void StorageGameLevelDataUtility::SaveDataLevel_1_3(const Level_1_3_Data& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::Level_1_3_Data), data);
}
Level_1_3_Data StorageGameLevelDataUtility::LoadDatLevel_1_3() const {
    return StoredRecord::Load<Level_1_3_Data>(store_, KeyName(StorageKeys::Level_1_3_Data));
}
// After this, LoadDatLevel_1_3 gives a default record, back at Guide, until the next save.
void StorageGameLevelDataUtility::ClearDataLevel_1_3() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::Level_1_3_Data));
}

void StorageGameLevelDataUtility::SaveDataLevel_1_4(const Level_1_4_Data& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::Level_1_4_Data), data);
}
Level_1_4_Data StorageGameLevelDataUtility::LoadDatLevel_1_4() const {
    return StoredRecord::Load<Level_1_4_Data>(store_, KeyName(StorageKeys::Level_1_4_Data));
}
void StorageGameLevelDataUtility::ClearDataLevel_1_4() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::Level_1_4_Data));
}

// This record holds only the topics and the end flag, so no position within the level is stored.
void StorageGameLevelDataUtility::SaveDataLevel_1_5(const Level_1_5_Data& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::Level_1_5_Data), data);
}
Level_1_5_Data StorageGameLevelDataUtility::LoadDatLevel_1_5() const {
    return StoredRecord::Load<Level_1_5_Data>(store_, KeyName(StorageKeys::Level_1_5_Data));
}
void StorageGameLevelDataUtility::ClearDataLevel_1_5() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::Level_1_5_Data));
}

void StorageGameLevelDataUtility::SaveDataLevel_1_6(const Level_1_6_Data& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::Level_1_6_Data), data);
}
Level_1_6_Data StorageGameLevelDataUtility::LoadDatLevel_1_6() const {
    return StoredRecord::Load<Level_1_6_Data>(store_, KeyName(StorageKeys::Level_1_6_Data));
}
// Removes this level's key alone; the other five records stay.
void StorageGameLevelDataUtility::ClearDataLevel_1_6() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::Level_1_6_Data));
}

// Walks kAllKeys instead of calling the six clear methods, so a new level needs an entry in that
// list as well as a case in KeyName.
void StorageGameLevelDataUtility::ClearAll() {
    for (StorageKeys key : kAllKeys)
        StoredRecord::Clear(store_, KeyName(key));
}

}  // namespace sprout
