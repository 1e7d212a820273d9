// A clickable area. Click() calls the click listeners when the button can be clicked
// (interactable, enabled and its node active in the hierarchy) and reports whether it did.
// Main thread only.
#pragma once

#include <functional>

#include "engine/ui/Color.h"
#include "engine/ui/Component.h"
#include "engine/ui/ListenerList.h"

namespace engine::ui {

class Button final : public Component {
  public:
    using Component::Component;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    bool CanClick() const { return interactable_ && IsActiveAndEnabled(); }

    ListenerId AddClickListener(std::function<void()> listener) {
        return onClick_.Add(std::move(listener));
    }
    ListenerId AddClickListener(Lifetime& owner, std::function<void()> listener) {
        return onClick_.Add(owner, std::move(listener));
    }
    void RemoveClickListener(ListenerId id) { onClick_.Remove(id); }
    void RemoveAllClickListeners() { onClick_.Clear(); }
    size_t ClickListenerCount() const { return onClick_.Count(); }

    bool Click();

    // While a pointer is down on it (set by PointerInput), the renderer multiplies the colour of
    // the node's Image by pressedColor.
    bool Pressed() const { return pressed_; }
    void SetPressed(bool pressed) { pressed_ = pressed; }
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    bool interactable_ = true;
    bool pressed_ = false;
    ListenerList<> onClick_;
};

}  // namespace engine::ui
