/*
 * Wires the tip's two buttons: one reports true through the record's callback and leaves the panel
 * open, the other only closes it.
 */
#include "src/ui/popups/BackAppTipPanel.h"

#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

void BackAppTipPanel::OnInit(engine::ui::PanelData*) {
    JumpPanel = &BindChild<engine::ui::Node>("JumpPanel");
    JumpPanelCleanButton = &BindChild<engine::ui::Button>("JumpPanel/JumpPanelCleanButton");
    JumpPanelJumpButton = &BindChild<engine::ui::Button>("JumpPanel/JumpPanelJumpButton");
    ExtensionMethod::BindButton(*JumpPanelCleanButton, [this] {
        // Calling an empty std::function throws, so without a callback the tap does nothing.
        if (mData->IsBackApp)
            mData->IsBackApp(true);
    });
    ExtensionMethod::BindButton(*JumpPanelJumpButton, [this] { CloseSelf(); });
}

void BackAppTipPanel::ClearUIComponents() {
    JumpPanel = nullptr;
    JumpPanelCleanButton = JumpPanelJumpButton = nullptr;
}

}  // namespace sprout
