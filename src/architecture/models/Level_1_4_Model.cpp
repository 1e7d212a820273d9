/*
 * Passes the reasoning level's record to and from the level storage found in OnInit; a load
 * replaces the in-memory record in one assignment.
 */
#include "src/architecture/models/Level_1_4_Model.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void Level_1_4_Model::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelDataUtility>();
}

void Level_1_4_Model::GetStorage() {
    levelData_ = storage_->LoadDatLevel_1_4();
}

void Level_1_4_Model::SaveStorage() {
    storage_->SaveDataLevel_1_4(levelData_);
}

void Level_1_4_Model::ClearStorage() {
    storage_->ClearDataLevel_1_4();
}

}  // namespace sprout
