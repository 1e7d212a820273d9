/*
 * Hooks a panel's cleanup to its node's destruction and passes a self-close on to its manager.
 */
#include "engine/ui/Panel.h"

#include "engine/ui/PanelManager.h"

namespace engine::ui {

Panel::Panel(Node& owner) : Component(owner) {
    owner.OnDestroy([this] {
        ClearUIComponents();
        ReleaseRecord();
    });
}

void Panel::CloseSelf() {
    if (manager_)
        manager_->CloseFromInside(name_);
}

}  // namespace engine::ui
