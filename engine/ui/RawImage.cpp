/*
 * Clones a raw image onto another node; the copy shares the original's texture instead of
 * duplicating its pixels.
 */
#include "engine/ui/RawImage.h"

namespace engine::ui {

std::unique_ptr<Component> RawImage::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<RawImage>(owner);
    CopyBaseTo(*copy);
    copy->texture = texture;
    copy->color = color;
    copy->raycastTarget = raycastTarget;
    return copy;
}

}  // namespace engine::ui
