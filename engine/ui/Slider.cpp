#include "engine/ui/Slider.h"

#include <algorithm>

namespace engine::ui {

float Slider::NormalizedValue() const {
    return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

void Slider::SetRange(float min, float max) {
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    Set(value_, true);
}

void Slider::Set(float value, bool notify) {
    float clamped = std::clamp(value, min_, max_);
    if (clamped == value_)
        return;
    value_ = clamped;
    if (notify)
        onValueChanged_.Invoke(value_);
}

std::unique_ptr<Component> Slider::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<Slider>(owner);
    CopyBaseTo(*copy);
    copy->min_ = min_;
    copy->max_ = max_;
    copy->value_ = value_;
    copy->interactable_ = interactable_;
    return copy;
}

}  // namespace engine::ui
