// Routes one primary pointer (mouse or a touch) and the keyboard to the UI tree, as a game
// engine's event system does. Positions are in canvas units of the 1920 × 1080 reference canvas,
// y upwards (the renderer converts from screen space; see engine/render).
//
// Hit-testing is topmost-first (the last drawn active node wins) over raycast targets: nodes with
// an enabled Image, RawImage or Text whose raycastTarget is set. The hit node, or the nearest
// ancestor with a handler, takes the event:
//   - Button: pressed while the pointer is down on it (Pressed() for the pressed tint); a click
//     when the pointer goes up over the same button without having dragged a scroll rect;
//   - Toggle: the same click flips it (and its group);
//   - Slider: down and drag set the value from the pointer's position along the slider's rect;
//   - ScrollRect: a drag beyond a small threshold scrolls its content (and cancels the press on
//     a button inside it); the wheel scrolls it too;
//   - InputField: a click focuses it; committed text (also IME composition once committed) and
//     editing keys change it; Enter or a click elsewhere ends the edit;
//   - any other component that implements PointerHandler (a painting surface) gets down, drag
//     and up with canvas positions.
//
// Threading: main thread only. Errors: nothing throws for input; listeners that throw are the
// components' own concern (their listener lists log).
#pragma once

#include <string_view>

#include "engine/ui/NodeHandle.h"
#include "engine/ui/Vec2.h"

namespace engine::ui {

class Node;

// Implemented by a component that follows the pointer itself (the painting surface). Found on the
// hit node or its nearest ancestor, like the built-in handlers.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(Vec2 canvasPosition) = 0;
    virtual void OnPointerDrag(Vec2 canvasPosition) = 0;
    virtual void OnPointerUp(Vec2 canvasPosition) = 0;
};

struct PointerEvent {
    enum class Type { Down, Move, Up, Wheel, Cancel };
    Type type = Type::Move;
    Vec2 position;  // canvas units, y up
    Vec2 wheel;     // Wheel only: notches, y up
};

enum class EditKey { Backspace, Delete, Left, Right, Home, End, Enter };

class PointerInput {
  public:
    // `root` is not owned and must outlive this (the UI root: layers are its children).
    explicit PointerInput(Node& root);

    void Handle(const PointerEvent& event);
    // Text the user committed (SDL text input), for the focused input field.
    void CommitText(std::string_view utf8);
    void Key(EditKey key);

    // The topmost raycast target under `point`, or nullptr.
    Node* HitTest(Vec2 point) const;
    // The node whose Button is currently pressed (pointer down on it), or nullptr.
    Node* Pressed() const { return pressed_.Get(); }
    Node* Focused() const { return focused_.Get(); }
    bool PointerDown() const { return down_; }
    Vec2 PointerPosition() const { return position_; }

  private:
    Node& root_;
    NodeHandle pressed_;
    NodeHandle dragging_;
    NodeHandle focused_;
    bool down_ = false;
    bool dragged_ = false;
    Vec2 downAt_;
    Vec2 position_;
};

}  // namespace engine::ui
