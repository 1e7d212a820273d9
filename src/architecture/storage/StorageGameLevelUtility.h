/*
 * Offers save, load and clear for a single game-level record in a key-value store that it borrows.
 */
#pragma once

#include <string_view>

#include "engine/store/KeyValueStore.h"
#include "src/architecture/storage/IStorageGameLevelUtility.h"

namespace sprout {

class StorageGameLevelUtility final : public IStorageGameLevelUtility {
  public:
    enum class StorageKeys { GameLevelStorage };
    // The view points at a string literal, so it stays valid for the whole run.
    static std::string_view KeyName(StorageKeys key);

    explicit StorageGameLevelUtility(engine::KeyValueStore& store) : store_(store) {}

    void SaveData(const GameLevelStorageData& data) override;
    GameLevelStorageData LoadData() const override;
    void ClearData() override;

  private:
    // Not owned; it must outlive this object.
    engine::KeyValueStore& store_;
};

}  // namespace sprout
