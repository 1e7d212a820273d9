// Records the level last entered from the level map, and saves.
#pragma once

#include "src/architecture/ICommand.h"

namespace sprout {

class GameLevelSetNowLevelIdCommand final : public ICommand {
  public:
    explicit GameLevelSetNowLevelIdCommand(int nowLevelId) : nowLevelId(nowLevelId) {}

    int nowLevelId;

    void OnExecute() override;
};

}  // namespace sprout
