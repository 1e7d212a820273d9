// The first screen after start-up: the start button (on through the language choice to the role
// selection the first time, else straight to the level map), a button that clears the saved
// data, and the UI root's shared back-to-host button.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "src/architecture/models/IUserModel.h"

namespace sprout {

struct UIHomePanelData : engine::ui::PanelData {};

class UIHomePanel final : public engine::ui::RecordPanel<UIHomePanelData> {
  public:
    static constexpr std::string_view Name = "UIHomePanel";
    static constexpr std::string_view kGreetingVoice =
        "Assets/ProjectAssets/Audio/Voice/{lang}/Home_Greeting.mp3";
    using RecordPanel::RecordPanel;

    engine::ui::Button* StartButton = nullptr;
    engine::ui::Button* ClearButton = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnShow() override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> StartAction();
    engine::Task<void> LeaveHome();

    IUserModel* _userModel = nullptr;
    bool starting_ = false;  // a second tap while the next screen opens does nothing
};

}  // namespace sprout
