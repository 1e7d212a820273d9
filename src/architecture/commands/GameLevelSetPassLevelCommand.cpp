/*
 * Appends a level id to the progress record's list only when it is absent.
 */
#include "src/architecture/commands/GameLevelSetPassLevelCommand.h"

#include <algorithm>

#include "src/architecture/models/IGameLevelModel.h"

namespace sprout {

void GameLevelSetPassLevelCommand::OnExecute() {
    auto& model = GetModel<IGameLevelModel>();
    auto& passLevels = model.GameLevelStorageData().PassLevels;
    // With 1 and 2 stored, passing 2 returns here, while passing 3 saves 1, 2, 3.
    if (std::find(passLevels.begin(), passLevels.end(), passLevelId) != passLevels.end())
        return;
    passLevels.push_back(passLevelId);
    model.SaveStorage();
}

}  // namespace sprout
