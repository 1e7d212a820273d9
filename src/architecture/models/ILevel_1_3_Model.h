// The saved state of level 1-3. The level changes the record in place, then calls
// SaveStorage; it fetches LevelData again whenever it starts, since GetStorage replaces it.
#pragma once

#include "src/architecture/IModel.h"
#include "src/architecture/records/Level_1_3_Data.h"

namespace sprout {

class ILevel_1_3_Model : public IModel {
  public:
    virtual Level_1_3_Data& LevelData() = 0;
    // Replaces the record with the stored one (or a fresh default); throws RecordJsonError on a
    // corrupted stored record, leaving the in-memory record as it was.
    virtual void GetStorage() = 0;
    virtual void SaveStorage() = 0;
    // Deletes the stored record; the in-memory record is left untouched.
    virtual void ClearStorage() = 0;
};

}  // namespace sprout
