// Erases the stored progress, user record, level records and settings, then reloads every model
// (DataInitCommand), so that each holds fresh defaults. The settings model's live values stay
// as they are; only their stored copies go.
#pragma once

#include "src/architecture/ICommand.h"

namespace sprout {

class ClearDataCommand final : public ICommand {
  public:
    void OnExecute() override;
};

}  // namespace sprout
