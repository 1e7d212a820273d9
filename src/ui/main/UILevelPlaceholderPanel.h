// Stands in for a level whose own panel is not built yet: it shows the level's picture and name
// and a button back to the level map. It records nothing (the level is neither passed nor
// scored); the level stays the one in progress, as after any interrupted visit.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"

namespace sprout {

struct UILevelPlaceholderPanelData : engine::ui::PanelData {
    int LevelId = -1;
};

class UILevelPlaceholderPanel final : public engine::ui::RecordPanel<UILevelPlaceholderPanelData> {
  public:
    static constexpr std::string_view Name = "UILevelPlaceholderPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Button* MapButton = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> Load();
    engine::Task<void> BackToMap();

    bool leaving_ = false;
};

}  // namespace sprout
