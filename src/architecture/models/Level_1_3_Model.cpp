/*
 * Loads, saves and deletes the vocabulary level's record through the shared level storage, which
 * OnInit looks up before the other methods can use it.
 */
#include "src/architecture/models/Level_1_3_Model.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void Level_1_3_Model::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageGameLevelDataUtility>();
}

// A throwing load leaves levelData_ unchanged, because the assignment happens only after the
// record has been returned.
void Level_1_3_Model::GetStorage() {
    levelData_ = storage_->LoadDatLevel_1_3();
}

void Level_1_3_Model::SaveStorage() {
    storage_->SaveDataLevel_1_3(levelData_);
}

void Level_1_3_Model::ClearStorage() {
    storage_->ClearDataLevel_1_3();
}

}  // namespace sprout
