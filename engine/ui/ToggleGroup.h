// Keeps at most one of its toggles on; with AllowSwitchOff, none may be on. Toggles join with
// Toggle::SetGroup. Main thread only.
#pragma once

#include <utility>
#include <vector>

#include "engine/ui/Component.h"
#include "engine/ui/NodeHandle.h"

namespace engine::ui {

class Toggle;

class ToggleGroup final : public Component {
  public:
    using Component::Component;

    bool allowSwitchOff = false;

    bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
    // The toggle that is on, or nullptr.
    Toggle* ActiveToggle() const;
    // Live members, in order of joining.
    std::vector<Toggle*> Toggles() const;
    // Turns every member off, even when switching off is not allowed.
    void SetAllTogglesOff(bool notify = true);

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    friend class Toggle;
    void Join(Toggle& toggle);
    void Leave(Toggle& toggle);
    void TurnOthersOff(Toggle& keep, bool notify);

    std::vector<std::pair<NodeHandle, Toggle*>> members_;
};

}  // namespace engine::ui
