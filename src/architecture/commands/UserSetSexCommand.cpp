/*
 * Writes both parts of the chosen role into the user record before a single save, so they are
 * stored together.
 */
#include "src/architecture/commands/UserSetSexCommand.h"

#include "src/architecture/models/IUserModel.h"

namespace sprout {

void UserSetSexCommand::OnExecute() {
    auto& model = GetModel<IUserModel>();
    model.UserModelStorageData().PlayerSex = sex;
    model.UserModelStorageData().SkinId = skinId;
    model.SaveStorage();
}

}  // namespace sprout
