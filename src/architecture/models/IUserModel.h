// The child. Callers change the record in place, then call SaveStorage.
#pragma once

#include <string>

#include "src/architecture/IModel.h"
#include "src/architecture/records/UserModelStorageData.h"

namespace sprout {

class IUserModel : public IModel {
  public:
    virtual ::sprout::UserModelStorageData& UserModelStorageData() = 0;
    // Replaces the record with the stored one (or a fresh default); throws RecordJsonError on a
    // corrupted stored record, leaving the in-memory record as it was.
    virtual void GetStorage() = 0;
    virtual void SaveStorage() = 0;
    // Deletes the stored record; the in-memory record is left untouched.
    virtual void ClearStorage() = 0;

    // The role-image name prefix of the chosen role (PlayerSex Male or Female, SkinId 0 to 2).
    // Before a role was chosen it answers the first male look and logs a warning.
    virtual std::string GetCharacterPaintingImgPrefix() const = 0;
};

}  // namespace sprout
