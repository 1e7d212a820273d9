// Two static screens that only close themselves: the map's trophy board and a tutorial picture.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "src/ui/common/UiRoot.h"

namespace sprout {

// The map's trophy screen: a static board that only closes itself.
struct UIAchievePanelData : engine::ui::PanelData {};

class UIAchievePanel final : public engine::ui::RecordPanel<UIAchievePanelData> {
  public:
    static constexpr std::string_view Name = "UIAchievePanel";
    using RecordPanel::RecordPanel;

    engine::ui::Button* BackButton = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnShow() override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    BackAppButtonCover backAppCover_;
};

// A full-screen tutorial picture: a tap anywhere closes it.
struct UIGameTutorialPanelData : engine::ui::PanelData {};

class UIGameTutorialPanel final : public engine::ui::RecordPanel<UIGameTutorialPanelData> {
  public:
    static constexpr std::string_view Name = "UIGameTutorialPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Button* BgMask = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void ClearUIComponents() override;
};

}  // namespace sprout
