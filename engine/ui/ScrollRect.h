// A scrolling viewport (its own node) over a content node. The position is normalised per axis:
// x 0 = left edge shown … 1 = right edge; y 0 = bottom … 1 = top (a new list starts at the
// top, y = 1). Setting the position clamps it into 0..1, moves the content, and notifies the
// listeners when it changed (not with WithoutNotify).
//
// The content is expected to be anchored and pivoted at the viewport's top-left corner, as
// RecyclingGrid lays it out; its anchored position is then (-x × overflow.x, (1 - y) × overflow.y),
// where overflow is how far the content is larger than the viewport. Main thread only.
#pragma once

#include <functional>

#include "engine/ui/Component.h"
#include "engine/ui/ListenerList.h"
#include "engine/ui/NodeHandle.h"
#include "engine/ui/Vec2.h"

namespace engine::ui {

class ScrollRect final : public Component {
  public:
    using Component::Component;

    bool horizontal = false;
    bool vertical = true;

    Vec2 NormalizedPosition() const { return position_; }
    void SetNormalizedPosition(Vec2 position) { Set(position, true); }
    void SetNormalizedPositionWithoutNotify(Vec2 position) { Set(position, false); }
    void SetHorizontalPosition(float x) { Set({x, position_.y}, true); }
    void SetVerticalPosition(float y) { Set({position_.x, y}, true); }

    // Any node (usually a child); nullptr when none or once it has been destroyed.
    void SetContent(Node* content);
    Node* Content() const { return content_.Get(); }
    // Places the content for the current position (after the content's size changed).
    void UpdateContentPosition();
    // How far the content is larger than the viewport, per axis (0 without content).
    Vec2 Overflow() const;

    bool CanScroll() const { return IsActiveAndEnabled(); }

    ListenerId AddListener(std::function<void(Vec2)> listener) {
        return onValueChanged_.Add(std::move(listener));
    }
    ListenerId AddListener(Lifetime& owner, std::function<void(Vec2)> listener) {
        return onValueChanged_.Add(owner, std::move(listener));
    }
    void RemoveListener(ListenerId id) { onValueChanged_.Remove(id); }

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;
    void ResolveClone(const Component& original, const NodeRemap& remap) override;

  private:
    void Set(Vec2 position, bool notify);

    Vec2 position_{0, 1};
    NodeHandle content_;
    ListenerList<Vec2> onValueChanged_;
};

}  // namespace engine::ui
