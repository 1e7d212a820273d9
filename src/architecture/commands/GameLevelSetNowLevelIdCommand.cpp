/*
 * Overwrites the level id held in the shared progress record and persists the record, accepting
 * the id without a range check.
 */
#include "src/architecture/commands/GameLevelSetNowLevelIdCommand.h"

#include "src/architecture/models/IGameLevelModel.h"

namespace sprout {

void GameLevelSetNowLevelIdCommand::OnExecute() {
    auto& model = GetModel<IGameLevelModel>();
    model.GameLevelStorageData().NowLevelId = nowLevelId;
    model.SaveStorage();
}

}  // namespace sprout
