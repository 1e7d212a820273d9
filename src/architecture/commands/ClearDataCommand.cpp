/*
 * Deletes the stored data through two models and two storage utilities, then has DataInitCommand
 * refill the models from the emptied store.
 */
#include "src/architecture/commands/ClearDataCommand.h"

#include "src/architecture/commands/DataInitCommand.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/IUserModel.h"
#include "src/architecture/storage/IStorageGameLevelDataUtility.h"
#include "src/architecture/storage/IStorageSettingUtility.h"

namespace sprout {

void ClearDataCommand::OnExecute() {
    GetModel<IGameLevelModel>().ClearStorage();
    GetModel<IUserModel>().ClearStorage();
    GetUtility<IStorageGameLevelDataUtility>().ClearAll();
    GetUtility<IStorageSettingUtility>().ClearAll();
    // Must run last: clearing leaves the in-memory progress as it was, and a reload before the
    // erasures would bring old data back.
    SendCommand<DataInitCommand>();
}

}  // namespace sprout
