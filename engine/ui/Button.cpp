#include "engine/ui/Button.h"

namespace engine::ui {

bool Button::Click() {
    if (!CanClick())
        return false;
    onClick_.Invoke();  // may destroy this button: nothing of it is touched afterwards
    return true;
}

std::unique_ptr<Component> Button::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<Button>(owner);
    CopyBaseTo(*copy);
    copy->interactable_ = interactable_;
    copy->pressedColor = pressedColor;
    return copy;
}

}  // namespace engine::ui
