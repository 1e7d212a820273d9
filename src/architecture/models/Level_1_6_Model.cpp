/*
 * Keeps the social level's record and hands it to the level storage that OnInit fetches.
 */
#include "src/architecture/models/Level_1_6_Model.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void Level_1_6_Model::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelDataUtility>();
}

void Level_1_6_Model::GetStorage() {
    levelData_ = storage_->LoadDatLevel_1_6();
}

void Level_1_6_Model::SaveStorage() {
    storage_->SaveDataLevel_1_6(levelData_);
}

// Leaves levelData_ as it was, so a later SaveStorage stores it again.
void Level_1_6_Model::ClearStorage() {
    storage_->ClearDataLevel_1_6();
}

}  // namespace sprout
