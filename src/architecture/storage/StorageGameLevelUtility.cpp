/*
 * Keeps the game-level record as JSON text under one fixed key, leaving the conversion, the flush
 * on save and the default for an absent key to StoredRecord.
 */
#include "src/architecture/storage/StorageGameLevelUtility.h"

#include "src/architecture/storage/StoredRecord.h"

namespace sprout {

std::string_view StorageGameLevelUtility::KeyName(StorageKeys key) {
    switch (key) {
        case StorageKeys::GameLevelStorage:
            return "GameLevelStorage";
    }
    // Reached only by a value outside the enum, since the switch returns for its one enumerator.
    return "";
}

void StorageGameLevelUtility::SaveData(const GameLevelStorageData& data) {
    StoredRecord::Save(store_, KeyName(StorageKeys::GameLevelStorage), data);
}

GameLevelStorageData StorageGameLevelUtility::LoadData() const {
    return StoredRecord::Load<GameLevelStorageData>(store_, KeyName(StorageKeys::GameLevelStorage));
}

void StorageGameLevelUtility::ClearData() {
    StoredRecord::Clear(store_, KeyName(StorageKeys::GameLevelStorage));
}

}  // namespace sprout
