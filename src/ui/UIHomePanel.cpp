/*
 * Binds the home screen's buttons and user model when the panel is initialised, and drops those
 * pointers when its components are cleared.
 */
#include "src/ui/UIHomePanel.h"

#include "engine/core/Log.h"
#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

void UIHomePanel::OnInit(engine::ui::PanelData*) {
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    StartButton = &BindChild<engine::ui::Button>("StartButton");
    ClearButton = &BindChild<engine::ui::Button>("ClearButton");
}

void UIHomePanel::OnShow() {
    engine::log::Info("UIHomePanel opened");
}

// The pointers are borrowed, so clearing them deletes nothing.
void UIHomePanel::ClearUIComponents() {
    StartButton = nullptr;
    ClearButton = nullptr;
    _userModel = nullptr;
}

}  // namespace sprout
