/*
 * Offers save, load and clear for a single user data record in a key-value store that it borrows.
 */
#pragma once

#include <string_view>

#include "engine/store/KeyValueStore.h"
#include "src/architecture/storage/IStorageUserDataUtility.h"

namespace sprout {

class StorageUserDataUtility final : public IStorageUserDataUtility {
  public:
    enum class StorageKeys { UserDataStorage };
    // The view points at a string literal, so it stays valid for the whole run.
    static std::string_view KeyName(StorageKeys key);

    explicit StorageUserDataUtility(engine::KeyValueStore& store) : store_(store) {}

    void SaveData(const UserModelStorageData& data) override;
    UserModelStorageData LoadData() const override;
    void ClearData() override;

  private:
    // Not owned; it must outlive this object.
    engine::KeyValueStore& store_;
};

}  // namespace sprout
