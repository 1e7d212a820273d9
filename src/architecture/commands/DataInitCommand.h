// Loads every model from the store: user record, settings (loaded at initialisation), level-map
// progress, then the six level records. A corrupted stored record throws RecordJsonError.
#pragma once

#include "src/architecture/ICommand.h"

namespace sprout {

class DataInitCommand final : public ICommand {
  public:
    void OnExecute() override;
};

}  // namespace sprout
