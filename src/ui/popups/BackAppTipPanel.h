// Asks over a level whether the child really wants to leave for the host app. Leaving calls
// IsBackApp(true) (the level then discards its progress and hands back; the tip stays until the
// hand-back closes every panel); staying closes the tip and the level goes on.
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"

namespace sprout {

struct BackAppTipPanelData : engine::ui::PanelData {
    std::function<void(bool)> IsBackApp;
};

class BackAppTipPanel final : public engine::ui::RecordPanel<BackAppTipPanelData> {
  public:
    static constexpr std::string_view Name = "BackAppTipPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Node* JumpPanel = nullptr;
    engine::ui::Button* JumpPanelCleanButton = nullptr;
    engine::ui::Button* JumpPanelJumpButton = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void ClearUIComponents() override;
};

}  // namespace sprout
