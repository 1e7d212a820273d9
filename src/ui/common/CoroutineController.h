// The routine host that outlives every panel: routines that must not end with a screen (the
// game server's requests) are forgotten on its Lifetime.
// Main thread only.
#pragma once

#include "engine/core/Lifetime.h"
#include "src/ui/common/SceneSingleton.h"

namespace sprout {

class CoroutineController final : public SceneSingleton<CoroutineController> {
  public:
    CoroutineController() = default;
    engine::Lifetime& Host() { return lifetime_; }

  private:
    engine::Lifetime lifetime_;
};

}  // namespace sprout
