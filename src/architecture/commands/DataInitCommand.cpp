/*
 * Refills the models from storage in a fixed order, leaving the level records to
 * ReloadLevelModels.
 */
#include "src/architecture/commands/DataInitCommand.h"

#include "src/architecture/commands/LevelModels.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/architecture/models/IUserModel.h"

namespace sprout {

void DataInitCommand::OnExecute() {
    // An exception here leaves the command at once, so progress and level records are not loaded
    // either.
    GetModel<IUserModel>().GetStorage();
    GetModel<ISettingModel>();  // loaded itself at initialisation
    GetModel<IGameLevelModel>().GetStorage();
    ReloadLevelModels(GetArchitecture());
}

}  // namespace sprout
