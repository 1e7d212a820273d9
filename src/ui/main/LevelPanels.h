// The level panel of each level id (1001 … 6001), opened by the map on Common in routine form:
// 4001 UILevel_1_4, 6001 UILevel_1_6; the levels not built yet open UILevelPlaceholderPanel, which only returns to
// the map. An id outside the table opens nothing and answers false.
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Lifetime.h"
#include "engine/ui/PanelManager.h"

namespace sprout {

class LevelPanels {
  public:
    LevelPanels() = delete;

    // `opened` runs once the level panel is open (with false when the open failed).
    static bool Open(engine::ui::PanelManager& panels, engine::Lifetime& host, int levelId,
                     std::function<void(bool)> opened);
    static bool Exists(int levelId);
};

}  // namespace sprout
