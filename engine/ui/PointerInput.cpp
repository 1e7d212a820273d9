/*
 * Turns pointer events into clicks, drags, scrolling and focus on a node tree. A press hit-tests
 * the tree and picks two nodes from the hit upwards, the nearest that takes clicks and the nearest
 * that takes drags, so a button inside a scroll rect can serve both. Moves go to the drag node,
 * and a release clicks only if the pointer is still over the same click node. The picks are held
 * as handles and looked up again on each event, because callbacks may change the tree.
 */
#include "engine/ui/PointerInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Node.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

namespace {

template <class T>
T* Enabled(const Node& node) {
    T* component = node.GetComponent<T>();
    return component && component->Enabled() ? component : nullptr;
}

// The handler is cross-cast to Component to read its enabled flag, so one that is not a component
// counts as absent.
PointerHandler* EnabledHandler(const Node& node) {
    auto* handler = node.GetComponent<PointerHandler>();
    auto* component = dynamic_cast<Component*>(handler);
    return component && component->Enabled() ? handler : nullptr;
}

template <class T>
bool RaycastOn(const Node& node) {
    const T* component = Enabled<T>(node);
    return component && component->raycastTarget;
}

bool IsRaycastTarget(const Node& node) {
    return RaycastOn<Image>(node) || RaycastOn<RawImage>(node) || RaycastOn<Text>(node);
}

Node* HitIn(Node& node, Vec2 point) {
    if (!node.ActiveSelf() || node.IsDestroyed())
        return nullptr;
    Rect rect = node.WorldRect();
    bool inside = rect.Contains(point);
    if (!inside && Enabled<ScrollRect>(node))
        return nullptr;  // the viewport clips its content
    // Last child first, and children before the node itself, so the hit is the one drawn on top.
    // Children are tried even when the point is outside this node's rect, unless the scroll rect
    // check above has ended the search.
    for (size_t i = node.ChildCount(); i > 0; --i) {
        if (Node* hit = HitIn(node.Child(i - 1), point))
            return hit;
    }
    return inside && IsRaycastTarget(node) ? &node : nullptr;
}

enum class ClickKind { None, Button, Toggle, Field };
enum class DragKind { None, Handler, Slider, Scroll };

ClickKind ClickKindOf(const Node& node) {
    if (Enabled<Button>(node))
        return ClickKind::Button;
    if (Enabled<Toggle>(node))
        return ClickKind::Toggle;
    if (Enabled<InputField>(node))
        return ClickKind::Field;
    return ClickKind::None;
}

// The order decides when a node carries several: a handler wins over a slider, a slider over a
// scroll rect.
DragKind DragKindOf(const Node& node) {
    if (EnabledHandler(node))
        return DragKind::Handler;
    if (Enabled<Slider>(node))
        return DragKind::Slider;
    if (Enabled<ScrollRect>(node))
        return DragKind::Scroll;
    return DragKind::None;
}

// Starts at the node itself, so a hit on a label inside a button resolves to the button.
Node* ClickHandlerOf(Node* node) {
    for (; node; node = node->Parent()) {
        if (ClickKindOf(*node) != ClickKind::None)
            return node;
    }
    return nullptr;
}

Node* DragHandlerOf(Node* node) {
    for (; node; node = node->Parent()) {
        if (DragKindOf(*node) != DragKind::None)
            return node;
    }
    return nullptr;
}

NodeHandle HandleOf(Node* node) {
    return node ? node->Handle() : NodeHandle();
}

// How far the content is larger than the viewport, per axis, in the scroll rect's own units.
// Canvas units per unit of the scroll rect's own space (its scale and its ancestors').
Vec2 WorldScale(const Node& node) {
    // A node 200 wide that covers 400 canvas units gives 2. An axis of zero size gives 1 instead
    // of dividing by zero.
    Vec2 size = node.Size();
    Vec2 world = node.WorldRect().Size();
    return {size.x != 0 ? world.x / size.x : 1, size.y != 0 ? world.y / size.y : 1};
}

// Moves the position so the content moves by `contentDelta` (own units; +y moves it up).
Vec2 Shifted(const ScrollRect& scroll, Vec2 from, Vec2 contentDelta) {
    // With an overflow of 400, moving the content by 100 lowers the position by 0.25. An axis that
    // is switched off or has no overflow keeps its value, which also avoids dividing by zero.
    Vec2 overflow = scroll.Overflow();
    Vec2 to = from;
    if (scroll.horizontal && overflow.x > 0)
        to.x = from.x - contentDelta.x / overflow.x;
    if (scroll.vertical && overflow.y > 0)
        to.y = from.y - contentDelta.y / overflow.y;
    return to;
}

}  // namespace

PointerInput::PointerInput(Node& root) : root_(root) {}

Node* PointerInput::HitTest(Vec2 point) const {
    return HitIn(root_, point);
}

void PointerInput::Handle(const PointerEvent& event) {
    switch (event.type) {
        case PointerEvent::Type::Down:
            Down(event.position);
            break;
        case PointerEvent::Type::Move:
            Move(event.position);
            break;
        case PointerEvent::Type::Up:
            Up(event.position, false);
            break;
        case PointerEvent::Type::Cancel:
            Up(position_, true);
            break;
        case PointerEvent::Type::Wheel:
            Wheel(event.position, event.wheel);
            break;
    }
}

void PointerInput::Down(Vec2 position) {
    if (down_)
        Up(position_, true);  // a release we never saw
    // Runs before the hit test, so the test sees whatever the listeners changed.
    onPress_.Invoke(position);
    Node* hit = HitTest(position);
    NodeHandle click = HandleOf(ClickHandlerOf(hit));
    NodeHandle drag = HandleOf(DragHandlerOf(hit));
    if (Node* focused = focus_.Focused(); focused && click.Get() != focused)
        focus_.Focus(nullptr);  // its end-edit listeners may change the tree: handles from here on
    down_ = true;
    dragged_ = false;
    downAt_ = position_ = position;
    clicked_ = click;
    dragging_ = drag;
    if (Node* node = click.Get();
        node && ClickKindOf(*node) == ClickKind::Button && node->GetComponent<Button>()->CanClick())
        SetPressedButton(node);
    Node* dragNode = drag.Get();
    if (!dragNode)
        return;
    // A slider jumps to the pointer at once. A scroll rect does nothing yet: Move starts it past
    // the threshold, so a plain tap can still click.
    switch (DragKindOf(*dragNode)) {
        case DragKind::Handler:
            EnabledHandler(*dragNode)->OnPointerDown(position);
            break;
        case DragKind::Slider:
            DragSlider(*dragNode, position);
            break;
        default:
            break;
    }
}

void PointerInput::Move(Vec2 position) {
    position_ = position;
    if (!down_)
        return;
    // The drag stays with the node picked at the press, wherever the pointer goes.
    if (Node* drag = dragging_.Get()) {
        switch (DragKindOf(*drag)) {
            case DragKind::Handler:
                EnabledHandler(*drag)->OnPointerDrag(position);
                break;
            case DragKind::Slider:
                DragSlider(*drag, position);
                break;
            case DragKind::Scroll: {
                Vec2 d = position - downAt_;
                if (!dragged_ && d.x * d.x + d.y * d.y > kDragThreshold * kDragThreshold)
                    BeginScroll(*drag, position);
                // Not an else: the move that begins the scroll also reaches FollowScroll, with a
                // distance of zero.
                if (dragged_)
                    FollowScroll(*drag, position);
                break;
            }
            case DragKind::None:
                break;
        }
    }
    // The pressed tint shows only while the pointer is over the pressed button.
    Node* click = clicked_.Get();
    if (click && ClickKindOf(*click) == ClickKind::Button)
        SetPressedButton(ClickHandlerOf(HitTest(position)) == click ? click : nullptr);
}

void PointerInput::Up(Vec2 position, bool cancelled) {
    if (!down_)
        return;
    position_ = position;
    down_ = false;
    // The press state is cleared before the callbacks below, so an event handled from inside one
    // finds no press in progress.
    NodeHandle click = std::exchange(clicked_, {});
    NodeHandle drag = std::exchange(dragging_, {});
    dragged_ = false;
    SetPressedButton(nullptr);
    if (Node* node = drag.Get(); node && DragKindOf(*node) == DragKind::Handler)
        EnabledHandler(*node)->OnPointerUp(position);
    // Looked up only now, because OnPointerUp may have destroyed the node.
    Node* node = click.Get();
    if (cancelled || !node || ClickHandlerOf(HitTest(position)) != node)
        return;
    switch (ClickKindOf(*node)) {
        case ClickKind::Button:
            node->GetComponent<Button>()->Click();
            break;
        case ClickKind::Toggle:
            node->GetComponent<Toggle>()->Click();
            break;
        case ClickKind::Field:
            if (node->GetComponent<InputField>()->CanEdit())
                focus_.Focus(node);
            break;
        case ClickKind::None:
            break;
    }
}

void PointerInput::Wheel(Vec2 position, Vec2 notches) {
    position_ = position;
    Node* node = HitTest(position);
    // Stops at the nearest enabled scroll rect. If that one cannot scroll, the wheel does nothing;
    // it is not passed to an outer one.
    while (node && !Enabled<ScrollRect>(*node))
        node = node->Parent();
    if (!node)
        return;
    auto& scroll = *node->GetComponent<ScrollRect>();
    if (!scroll.CanScroll())
        return;
    // A wheel along the one axis a scroll rect lacks drives the other (wheel down = right).
    Vec2 step = notches;
    // On a vertical-only rect, notches (2, 0) become (0, -2), and the content then moves up by two
    // wheel steps.
    if (scroll.vertical && !scroll.horizontal && std::abs(step.x) > std::abs(step.y))
        step = {0, -step.x};
    if (scroll.horizontal && !scroll.vertical && std::abs(step.y) > std::abs(step.x))
        step = {-step.y, 0};
    // Wheel up shows what is above: the content moves down.
    Vec2 contentDelta{-step.x * kWheelStep, -step.y * kWheelStep};
    scroll.SetNormalizedPosition(Shifted(scroll, scroll.NormalizedPosition(), contentDelta));
}

void PointerInput::SetPressedButton(Node* node) {
    Node* current = pressed_.Get();
    // Move calls this on each event, so an unchanged button is not told again.
    if (current == node)
        return;
    if (current)
        current->GetComponent<Button>()->SetPressed(false);
    pressed_ = HandleOf(node);
    if (node)
        node->GetComponent<Button>()->SetPressed(true);
}

void PointerInput::BeginScroll(Node& node, Vec2 position) {
    dragged_ = true;
    // Dropping the click node means the release after a scroll clicks nothing, even over the
    // button where it began.
    clicked_ = {};
    SetPressedButton(nullptr);
    // Distance counts from here, not from the press, so the content does not jump by the
    // threshold.
    scrollFrom_ = position;
    scrollStart_ = node.GetComponent<ScrollRect>()->NormalizedPosition();
}

void PointerInput::FollowScroll(Node& node, Vec2 position) {
    auto& scroll = *node.GetComponent<ScrollRect>();
    if (!scroll.CanScroll())
        return;
    Vec2 scale = WorldScale(node);
    Vec2 moved = position - scrollFrom_;
    Vec2 contentDelta{moved.x / scale.x, moved.y / scale.y};
    // Computed from the position at the start of the scroll, not the last one, so rounding does
    // not build up over many moves.
    scroll.SetNormalizedPosition(Shifted(scroll, scrollStart_, contentDelta));
}

void PointerInput::DragSlider(Node& node, Vec2 position) {
    auto& slider = *node.GetComponent<Slider>();
    Rect rect = node.WorldRect();
    if (!slider.CanDrag() || rect.width <= 0)
        return;
    // On a rect from x = 100, 200 wide, a pointer at 150 gives 0.25, which is 2.5 on a range of 0
    // to 10. The clamp holds the value at an end when the pointer goes past it.
    float t = std::clamp((position.x - rect.x) / rect.width, 0.0f, 1.0f);
    slider.SetValue(slider.Min() + t * (slider.Max() - slider.Min()));
}

}  // namespace engine::ui
