// Reconciles local progress with the host's list of levels already done. When the two differ
// as sets of level ids, the host's list wins: progress is reset to it and every level's saved
// data is deleted.
#pragma once

#include <string>
#include <utility>

#include "src/architecture/ICommand.h"

namespace sprout {

class DataRestoreLumoCommand final : public ICommand {
  public:
    explicit DataRestoreLumoCommand(std::string passCode) : passCode(std::move(passCode)) {}

    // The host's level codes, separated by commas.
    std::string passCode;

    void OnExecute() override;
};

}  // namespace sprout
