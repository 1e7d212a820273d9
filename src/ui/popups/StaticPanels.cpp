/*
 * Binds the one button of each screen to CloseSelf. The trophy board also calls Cover when shown
 * and Uncover when hidden, and the two must stay paired; the tutorial picture does neither.
 */
#include "src/ui/popups/StaticPanels.h"

#include "src/ui/common/UiRoot.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

void UIAchievePanel::OnInit(engine::ui::PanelData*) {
    BackButton = &BindChild<engine::ui::Button>("Board/BackButton");
    ExtensionMethod::BindButton(*BackButton, [this] { CloseSelf(); });
}

void UIAchievePanel::OnShow() {
    backAppCover_.Cover();
}

void UIAchievePanel::OnHide() {
    backAppCover_.Uncover();
}

void UIAchievePanel::ClearUIComponents() {
    BackButton = nullptr;
}

void UIGameTutorialPanel::OnInit(engine::ui::PanelData*) {
    BgMask = &BindChild<engine::ui::Button>("BgMask");
    ExtensionMethod::BindButton(*BgMask, [this] { CloseSelf(); });
}

void UIGameTutorialPanel::ClearUIComponents() {
    BgMask = nullptr;
}

}  // namespace sprout
