// Sets what the level map shows next time it opens, and saves.
#pragma once

#include "src/architecture/BackMainState.h"
#include "src/architecture/ICommand.h"

namespace sprout {

class GameLevelSetBackMainStateCommand final : public ICommand {
  public:
    explicit GameLevelSetBackMainStateCommand(::sprout::BackMainState backMainState)
        : backMainState(backMainState) {}

    ::sprout::BackMainState backMainState;

    void OnExecute() override;
};

}  // namespace sprout
