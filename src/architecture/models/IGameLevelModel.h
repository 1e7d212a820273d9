// Progress over the level map. Callers change the record in place, then call SaveStorage.
#pragma once

#include "src/architecture/IModel.h"
#include "src/architecture/records/GameLevelStorageData.h"

namespace sprout {

class IGameLevelModel : public IModel {
  public:
    virtual ::sprout::GameLevelStorageData& GameLevelStorageData() = 0;
    // Replaces the record with the stored one (or a fresh default); throws RecordJsonError on a
    // corrupted stored record, leaving the in-memory record as it was.
    virtual void GetStorage() = 0;
    virtual void SaveStorage() = 0;
    // Deletes the stored record; the in-memory record is left untouched.
    virtual void ClearStorage() = 0;
};

}  // namespace sprout
