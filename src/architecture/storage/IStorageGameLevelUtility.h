// The level-map progress record (GameLevelStorageData) as JSON under "GameLevelStorage".
#pragma once

#include "src/architecture/IUtility.h"
#include "src/architecture/records/GameLevelStorageData.h"

namespace sprout {

class IStorageGameLevelUtility : public IUtility {
  public:
    // Stores the record's JSON and flushes.
    virtual void SaveData(const GameLevelStorageData& data) = 0;
    // The stored record, or a fresh default one when nothing is stored; throws RecordJsonError
    // when the stored text is not a valid record.
    virtual GameLevelStorageData LoadData() const = 0;
    // Deletes the key (no flush).
    virtual void ClearData() = 0;
};

}  // namespace sprout
