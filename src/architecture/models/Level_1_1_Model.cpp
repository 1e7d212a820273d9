/*
 * Moves the level record between memory and the store as a whole; OnInit comes first, since the
 * other methods go through the pointer it fetches.
 */
#include "src/architecture/models/Level_1_1_Model.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void Level_1_1_Model::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelDataUtility>();
}

void Level_1_1_Model::GetStorage() {
    levelData_ = storage_->LoadDatLevel_1_1();
}

void Level_1_1_Model::SaveStorage() {
    storage_->SaveDataLevel_1_1(levelData_);
}

void Level_1_1_Model::ClearStorage() {
    storage_->ClearDataLevel_1_1();
}

}  // namespace sprout
