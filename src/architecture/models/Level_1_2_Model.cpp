/*
 * Holds this level's record in memory and copies it to or from the store on request; nothing here
 * saves a change until SaveStorage runs.
 */
#include "src/architecture/models/Level_1_2_Model.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void Level_1_2_Model::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelDataUtility>();
}

void Level_1_2_Model::GetStorage() {
    levelData_ = storage_->LoadDatLevel_1_2();
}

void Level_1_2_Model::SaveStorage() {
    storage_->SaveDataLevel_1_2(levelData_);
}

void Level_1_2_Model::ClearStorage() {
    storage_->ClearDataLevel_1_2();
}

}  // namespace sprout
