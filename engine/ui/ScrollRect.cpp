/*
 * Holds a normalised position and turns it into the content's anchored position. The position
 * setters all go through Set, which clamps, moves the content and only then notifies, so listeners
 * find the content already in place.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/ui/Node.h"

namespace engine::ui {

void ScrollRect::SetContent(Node* content) {
    content_ = content ? content->Handle() : NodeHandle();
    UpdateContentPosition();
}

void ScrollRect::Set(Vec2 position, bool notify) {
    Vec2 clamped{std::clamp(position.x, 0.0f, 1.0f), std::clamp(position.y, 0.0f, 1.0f)};
    if (clamped == position_)
        return;
    position_ = clamped;
    UpdateContentPosition();
    if (notify)
        onValueChanged_.Invoke(position_);
}

Vec2 ScrollRect::Overflow() const {
    const Node* content = content_.Get();
    if (!content)
        return {0, 0};
    Vec2 view = Owner().Size();
    Vec2 size = content->Size();
    return {std::max(0.0f, size.x - view.x), std::max(0.0f, size.y - view.y)};
}

// With a viewport 200 high and content 430 high the overflow is 230: y = 1 leaves the content at
// 0, y = 0.25 raises it by 172.5. A disabled axis keeps whatever offset it had.
void ScrollRect::UpdateContentPosition() {
    Node* content = content_.Get();
    if (!content)
        return;
    const Vec2 overflow = Overflow();
    Vec2& at = content->Transform().anchoredPosition;
    if (horizontal)
        at.x = -position_.x * overflow.x;
    if (vertical)
        at.y = (1 - position_.y) * overflow.y;
}

// Listeners stay with the original, and the content link is left to ResolveClone, which has to map
// it through remap.
std::unique_ptr<Component> ScrollRect::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<ScrollRect>(owner);
    CopyBaseTo(*copy);
    copy->horizontal = horizontal;
    copy->vertical = vertical;
    copy->position_ = position_;
    return copy;
}

void ScrollRect::ResolveClone(const Component& original, const NodeRemap& remap) {
    if (Node* content = static_cast<const ScrollRect&>(original).Content())
        content_ = remap(content)->Handle();
}

}  // namespace engine::ui
