/*
 * Keeps the user data record as JSON text under one fixed key, leaving the conversion, the flush
 * on save and the default for an absent key to StoredRecord.
 */
#include "src/architecture/storage/StorageUserDataUtility.h"

#include "src/architecture/storage/StoredRecord.h"

namespace sprout {

std::string_view StorageUserDataUtility::KeyName(StorageKeys key) {
    switch (key) {
        case StorageKeys::UserDataStorage:
            return "UserDataStorage";
    }
    // Reached only by a value outside the enum, since the switch returns for its one enumerator.
    return "";
}

void StorageUserDataUtility::SaveData(const UserModelStorageData& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::UserDataStorage), data);
}

UserModelStorageData StorageUserDataUtility::LoadData() const {
    return StoredRecord::Load<UserModelStorageData>(store_, KeyName(StorageKeys::UserDataStorage));
}

void StorageUserDataUtility::ClearData() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::UserDataStorage));
}

}  // namespace sprout
