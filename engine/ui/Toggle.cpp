/*
 * Holds an on/off state, mirrors it on a graphic node and coordinates with an optional group. Set
 * stores the new state and updates the graphic first, then has the group turn the others off, and
 * calls this toggle's own listeners last. The group is tracked by a raw pointer paired with a
 * handle to its node.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Node.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {

// group_ may dangle once the group's node is destroyed, so read it through here, where the handle
// is checked first.
ToggleGroup* Toggle::Group() const {
    return groupNode_.Get() ? group_ : nullptr;
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = Group())
        old->Leave(*this);
    group_ = group;
    groupNode_ = group ? group->Owner().Handle() : NodeHandle();
    if (group) {
        group->Join(*this);
        // A toggle that joins while on wins over the group's current one, and the others notify.
        if (isOn_)
            group->TurnOthersOff(*this, true);
    }
}

void Toggle::SetGraphic(Node* graphic) {
    graphic_ = graphic ? graphic->Handle() : NodeHandle();
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Node* graphic = graphic_.Get())
        graphic->SetActive(isOn_);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* group = Group();
    if (group && !on && isOn_ && !group->allowSwitchOff)
        return;  // the last one on stays on
    if (on == isOn_)
        return;
    isOn_ = on;
    ShowGraphic();
    if (group && on) {
        // The others' listeners may destroy this toggle.
        NodeHandle self = Owner().Handle();
        group->TurnOthersOff(*this, notify);
        if (!self)
            return;
    }
    if (notify)
        onValueChanged_.Invoke(on);
}

// True means the click was accepted, not that the state changed: clicking the toggle that is on in
// a group without allowSwitchOff returns true and leaves it on.
bool Toggle::Click() {
    if (!CanClick())
        return false;
    SetIsOn(!isOn_);
    return true;
}

std::unique_ptr<Component> Toggle::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<Toggle>(owner);
    CopyBaseTo(*copy);
    copy->isOn_ = isOn_;
    copy->interactable_ = interactable_;
    return copy;
}

// Links the copy to the mapped graphic and group. If the group's node has no mapped counterpart,
// or that node has no ToggleGroup, the copy stays without a group.
void Toggle::ResolveClone(const Component& original, const NodeRemap& remap) {
    const auto& source = static_cast<const Toggle&>(original);
    if (Node* graphic = source.Graphic())
        graphic_ = remap(graphic)->Handle();
    ToggleGroup* group = source.Group();
    if (!group)
        return;
    Node* groupNode = remap(&group->Owner());
    ToggleGroup* mapped = groupNode ? groupNode->GetComponent<ToggleGroup>() : nullptr;
    if (!mapped)
        return;
    // Joined without turning others off: the copy keeps the original's state as it is.
    group_ = mapped;
    groupNode_ = mapped->Owner().Handle();
    mapped->Join(*this);
}

}  // namespace engine::ui
