// The first screen after start-up: a start button and a button that clears the saved data.
// For now the panel binds its children and announces itself; what the buttons do comes with the
// screens they lead to.
#pragma once

#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "src/architecture/models/IUserModel.h"
#include "src/ui/UIHomePanelData.h"

namespace sprout {

class UIHomePanel final : public engine::ui::RecordPanel<UIHomePanelData> {
  public:
    static constexpr std::string_view Name = "UIHomePanel";
    using RecordPanel::RecordPanel;

    engine::ui::Button* StartButton = nullptr;
    engine::ui::Button* ClearButton = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnShow() override;
    void ClearUIComponents() override;

  private:
    IUserModel* _userModel = nullptr;
};

}  // namespace sprout
