/*
 * Each member is a node handle paired with a raw Toggle pointer. An entry can outlive its node
 * until the next Join or Leave drops it, so the handle is tested before the pointer is followed.
 * Toggles, ActiveToggle and both switching methods also require Group() to be this group, so an
 * entry alone does not make a member.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/Node.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

void ToggleGroup::Join(Toggle& toggle) {
    std::erase_if(members_, [](const auto& m) { return !m.first; });
    // No search for an existing entry is made, so a toggle has to leave before it joins again.
    members_.emplace_back(toggle.Owner().Handle(), &toggle);
}

void ToggleGroup::Leave(Toggle& toggle) {
    std::erase_if(members_, [&](const auto& m) { return !m.first || m.second == &toggle; });
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> live;
    for (const auto& [handle, toggle] : members_) {
        if (handle && toggle->Group() == this)
            live.push_back(toggle);
    }
    return live;
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (const auto& [handle, toggle] : members_) {
        if (handle && toggle->Group() == this && toggle->IsOn())
            return toggle;
    }
    return nullptr;
}

void ToggleGroup::TurnOthersOff(Toggle& keep, bool notify) {
    // A listener may change membership or destroy members: work on a snapshot, check each.
    auto members = members_;
    for (const auto& [handle, toggle] : members) {
        if (handle && toggle != &keep && toggle->IsOn() && toggle->Group() == this) {
            // Written directly and before the listener runs, so a listener that asks IsOn()
            // already sees false.
            toggle->isOn_ = false;
            if (notify)
                toggle->onValueChanged_.Invoke(false);
        }
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    // A listener may destroy members or this group: work on a snapshot, check each.
    NodeHandle self = Owner().Handle();
    bool allowed = allowSwitchOff;
    allowSwitchOff = true;
    auto members = members_;
    for (const auto& [handle, toggle] : members) {
        if (!self)
            return;
        if (handle && toggle->Group() == this)
            toggle->Set(false, notify);
    }
    allowSwitchOff = allowed;
}

std::unique_ptr<Component> ToggleGroup::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<ToggleGroup>(owner);
    CopyBaseTo(*copy);
    // members_ is not copied here: its pointers name toggles of the original group.
    copy->allowSwitchOff = allowSwitchOff;
    return copy;
}

}  // namespace engine::ui
