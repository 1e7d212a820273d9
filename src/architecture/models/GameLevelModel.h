/*
 * Holds the live progress record and hands it out by reference, so callers' edits reach storage
 * only through SaveStorage.
 */
#pragma once

#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/storage/IStorageGameLevelUtility.h"

namespace sprout {

class GameLevelModel final : public IGameLevelModel {
  public:
    ::sprout::GameLevelStorageData& GameLevelStorageData() override { return data_; }
    void GetStorage() override;
    void SaveStorage() override;
    void ClearStorage() override;

    void OnInit() override;

  private:
    // Not owned; null until OnInit fetches it, so OnInit must precede the storage methods.
    IStorageGameLevelUtility* storage_ = nullptr;
    ::sprout::GameLevelStorageData data_;
};

}  // namespace sprout
