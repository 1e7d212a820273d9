/*
 * Owns the in-memory vocabulary record, which callers edit through a reference and then persist
 * with SaveStorage.
 */
#pragma once

#include "src/architecture/models/ILevel_1_3_Model.h"
#include "src/architecture/storage/IStorageGameLevelDataUtility.h"

namespace sprout {

class Level_1_3_Model final : public ILevel_1_3_Model {
  public:
    Level_1_3_Data& LevelData() override { return levelData_; }
    void GetStorage() override;
    void SaveStorage() override;
    void ClearStorage() override;

    void OnInit() override;

  private:
    // Not owned; null until OnInit, so no storage method may run before it.
    IStorageGameLevelDataUtility* storage_ = nullptr;
    Level_1_3_Data levelData_;
};

}  // namespace sprout
