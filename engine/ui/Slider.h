// A value between a minimum and a maximum; every value set is clamped into the range (a range
// given reversed is put in order). SetValue notifies the listeners when the value changes;
// SetValueWithoutNotify does not. Its fill rect and handle rect follow every value: the fill's
// Image is filled to the value (horizontally, as its fill settings say), or, without an Image,
// its x anchors run from 0 to the value; the handle is anchored at the value. Main thread only.
#pragma once

#include <functional>

#include "engine/ui/Component.h"
#include "engine/ui/ListenerList.h"
#include "engine/ui/NodeHandle.h"

namespace engine::ui {

class Slider final : public Component {
  public:
    using Component::Component;

    float Min() const { return min_; }
    float Max() const { return max_; }
    float Value() const { return value_; }
    // Value as a fraction of the range; 0 when the range is empty.
    float NormalizedValue() const;
    // Re-clamps the value, notifying when that changes it.
    void SetRange(float min, float max);
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    bool CanDrag() const { return interactable_ && IsActiveAndEnabled(); }

    ListenerId AddListener(std::function<void(float)> listener) {
        return onValueChanged_.Add(std::move(listener));
    }
    ListenerId AddListener(Lifetime& owner, std::function<void(float)> listener) {
        return onValueChanged_.Add(owner, std::move(listener));
    }
    void RemoveListener(ListenerId id) { onValueChanged_.Remove(id); }

    // nullptr for none. The nodes' x anchors are set from then on.
    void SetFillRect(Node* fill);
    void SetHandleRect(Node* handle);
    Node* FillRect() const { return fill_.Get(); }
    Node* HandleRect() const { return handle_.Get(); }

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;
    void ResolveClone(const Component& original, const NodeRemap& remap) override;

  private:
    void Set(float value, bool notify);
    void PlaceRects();

    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
    bool interactable_ = true;
    NodeHandle fill_;
    NodeHandle handle_;
    ListenerList<float> onValueChanged_;
};

}  // namespace engine::ui
