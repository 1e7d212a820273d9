// Stores the chosen role (sex and look) in the user record, and saves.
#pragma once

#include "src/architecture/ICommand.h"
#include "src/architecture/PlayerSexType.h"

namespace sprout {

class UserSetSexCommand final : public ICommand {
  public:
    UserSetSexCommand(PlayerSexType sex, int skinId) : sex(sex), skinId(skinId) {}

    PlayerSexType sex;
    int skinId;

    void OnExecute() override;
};

}  // namespace sprout
