// An on/off switch, optionally in a ToggleGroup. SetIsOn notifies the listeners when the value
// changes; SetIsOnWithoutNotify does not. In a group, turning one on turns the others off (they
// notify alike), and the last one on stays on unless the group allows switching off.
// Click() flips it when it is interactable, enabled and active in the hierarchy. Its graphic (a
// node, typically a check mark) is active exactly while the toggle is on.
// Main thread only.
#pragma once

#include <functional>

#include "engine/ui/Component.h"
#include "engine/ui/ListenerList.h"
#include "engine/ui/NodeHandle.h"

namespace engine::ui {

class ToggleGroup;

class Toggle final : public Component {
  public:
    using Component::Component;

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    bool CanClick() const { return interactable_ && IsActiveAndEnabled(); }
    bool Click();

    // nullptr leaves the group. The group's node must stay alive as long as the reference is
    // meant to hold; once it is destroyed the toggle acts as if it had no group.
    void SetGroup(ToggleGroup* group);
    ToggleGroup* Group() const;

    // Shown while on, hidden while off; nullptr for none.
    void SetGraphic(Node* graphic);
    Node* Graphic() const { return graphic_.Get(); }

    ListenerId AddListener(std::function<void(bool)> listener) {
        return onValueChanged_.Add(std::move(listener));
    }
    ListenerId AddListener(Lifetime& owner, std::function<void(bool)> listener) {
        return onValueChanged_.Add(owner, std::move(listener));
    }
    void RemoveListener(ListenerId id) { onValueChanged_.Remove(id); }

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;
    void ResolveClone(const Component& original, const NodeRemap& remap) override;

  private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();

    bool isOn_ = false;
    bool interactable_ = true;
    NodeHandle groupNode_;
    NodeHandle graphic_;
    ToggleGroup* group_ = nullptr;
    ListenerList<bool> onValueChanged_;
};

}  // namespace engine::ui
