/*
 * Limits the fill amount and copies an image's settings for a cloned node.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace engine::ui {

void Image::SetFillAmount(float amount) {
    // 1.5 is stored as 1.
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

std::unique_ptr<Component> Image::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<Image>(owner);
    CopyBaseTo(*copy);
    // The clone shares the texture. A setting added to Image must be copied here as well, or
    // clones get its default.
    copy->sprite_ = sprite_;
    copy->spriteName_ = spriteName_;
    copy->spriteAddress_ = spriteAddress_;
    copy->color = color;
    copy->fillAmount_ = fillAmount_;
    copy->fillMethod = fillMethod;
    copy->fillOrigin = fillOrigin;
    copy->fillClockwise = fillClockwise;
    copy->preserveAspect = preserveAspect;
    copy->border = border;
    copy->raycastTarget = raycastTarget;
    return copy;
}

}  // namespace engine::ui
