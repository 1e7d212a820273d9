/*
 * Connects the motor level's in-memory record to the level storage; loading overwrites unsaved
 * changes, so callers save before they load again.
 */
#include "src/architecture/models/Level_1_5_Model.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void Level_1_5_Model::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelDataUtility>();
}

void Level_1_5_Model::GetStorage() {
    levelData_ = storage_->LoadDatLevel_1_5();
}

void Level_1_5_Model::SaveStorage() {
    storage_->SaveDataLevel_1_5(levelData_);
}

void Level_1_5_Model::ClearStorage() {
    storage_->ClearDataLevel_1_5();
}

}  // namespace sprout
