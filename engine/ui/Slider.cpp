/*
 * Keeps a value clamped to its range and shows it through two optional nodes, a fill and a handle.
 * A changed value is stored, then the nodes are placed, then listeners are called, so a listener
 * sees both up to date. Setting an equal value stops early and notifies nobody.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/ui/Image.h"
#include "engine/ui/Node.h"

namespace engine::ui {

// For a range of 10 to 20, value 15 gives 0.5. The test avoids dividing by zero when both ends are
// equal.
float Slider::NormalizedValue() const {
    return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

void Slider::SetRange(float min, float max) {
    // std::clamp in Set needs ordered bounds. Narrowing 0..10 to 0..5 with value 8 then sets 5 and
    // notifies.
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    Set(value_, true);
}

void Slider::Set(float value, bool notify) {
    float clamped = std::clamp(value, min_, max_);
    if (clamped == value_)
        return;
    value_ = clamped;
    PlaceRects();
    if (notify)
        onValueChanged_.Invoke(value_);
}

void Slider::SetFillRect(Node* fill) {
    fill_ = fill ? fill->Handle() : NodeHandle();
    PlaceRects();
}

void Slider::SetHandleRect(Node* handle) {
    handle_ = handle ? handle->Handle() : NodeHandle();
    PlaceRects();
}

void Slider::PlaceRects() {
    const float at = NormalizedValue();
    if (Node* fill = fill_.Get()) {
        // A picture is cut at the value rather than squashed (its rounded ends stay round).
        if (auto* image = fill->GetComponent<Image>()) {
            image->SetFillAmount(at);
        } else {
            fill->Transform().anchorMin.x = 0;
            fill->Transform().anchorMax.x = at;
        }
    }
    if (Node* handle = handle_.Get()) {
        // Equal anchors add no width from the parent, so the handle keeps the width in its
        // sizeDelta.
        handle->Transform().anchorMin.x = at;
        handle->Transform().anchorMax.x = at;
    }
}

// The fields are copied directly, so nothing is notified; ResolveClone links the two nodes, and
// listeners are not carried over.
std::unique_ptr<Component> Slider::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<Slider>(owner);
    CopyBaseTo(*copy);
    copy->min_ = min_;
    copy->max_ = max_;
    copy->value_ = value_;
    copy->interactable_ = interactable_;
    return copy;
}

void Slider::ResolveClone(const Component& original, const NodeRemap& remap) {
    const auto& source = static_cast<const Slider&>(original);
    if (Node* fill = source.FillRect())
        fill_ = remap(fill)->Handle();
    if (Node* handle = source.HandleRect())
        handle_ = remap(handle)->Handle();
}

}  // namespace engine::ui
