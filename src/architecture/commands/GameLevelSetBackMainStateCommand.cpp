/*
 * Changes the level-map progress record in place through the model's reference, then writes the
 * entire record to storage.
 */
#include "src/architecture/commands/GameLevelSetBackMainStateCommand.h"

#include "src/architecture/models/IGameLevelModel.h"

namespace sprout {

void GameLevelSetBackMainStateCommand::OnExecute() {
    auto& model = GetModel<IGameLevelModel>();
    model.GameLevelStorageData().BackMainState = backMainState;
    model.SaveStorage();
}

}  // namespace sprout
