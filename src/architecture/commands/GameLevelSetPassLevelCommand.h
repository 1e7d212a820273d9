// Marks a level as passed and saves; a level already in the list changes nothing (no save).
#pragma once

#include "src/architecture/ICommand.h"

namespace sprout {

class GameLevelSetPassLevelCommand final : public ICommand {
  public:
    explicit GameLevelSetPassLevelCommand(int passLevelId) : passLevelId(passLevelId) {}

    int passLevelId;

    void OnExecute() override;
};

}  // namespace sprout
