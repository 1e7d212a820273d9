/*
 * Moves the level-map progress between memory and storage as one whole record.
 */
#include "src/architecture/models/GameLevelModel.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void GameLevelModel::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelUtility>();
}

void GameLevelModel::GetStorage() {
    // If LoadData throws, the assignment never happens and data_ keeps its previous value.
    data_ = storage_->LoadData();
}

void GameLevelModel::SaveStorage() {
    storage_->SaveData(data_);
}

void GameLevelModel::ClearStorage() {
    storage_->ClearData();
}

}  // namespace sprout
