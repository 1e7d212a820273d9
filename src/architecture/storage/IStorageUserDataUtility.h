// The user record (UserModelStorageData) as JSON under "UserDataStorage".
#pragma once

#include "src/architecture/IUtility.h"
#include "src/architecture/records/UserModelStorageData.h"

namespace sprout {

class IStorageUserDataUtility : public IUtility {
  public:
    // Stores the record's JSON and flushes.
    virtual void SaveData(const UserModelStorageData& data) = 0;
    // The stored record, or a fresh default one when nothing is stored; throws RecordJsonError
    // when the stored text is not a valid record.
    virtual UserModelStorageData LoadData() const = 0;
    // Deletes the key (no flush).
    virtual void ClearData() = 0;
};

}  // namespace sprout
