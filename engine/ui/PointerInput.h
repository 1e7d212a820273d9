// Routes one primary pointer (mouse or a touch) and the keyboard to the UI tree, as a game
// engine's event system does. Positions are in canvas units of the 1920 × 1080 reference canvas,
// y upwards (the renderer converts from screen space; see engine/render).
//
// Hit-testing is topmost-first (the last drawn active node wins) over raycast targets: nodes with
// an enabled Image, RawImage or Text whose raycastTarget is set. A scroll rect clips its subtree
// to its own rect (the viewport): outside it, nothing of the subtree is hit. From the hit node
// up, the nearest enabled click handler (Button, Toggle, InputField) and the nearest enabled drag
// handler (Slider, ScrollRect, PointerHandler) take the event, each found on its own:
//   - Button: pressed while the pointer is down on it and over it (Pressed() for the pressed
//     tint); a click when the pointer goes up over the same button without having dragged a
//     scroll rect;
//   - Toggle: the same click flips it (and its group);
//   - Slider: down and drag set the value from the pointer's position along the slider's rect
//     (left = minimum, right = maximum);
//   - ScrollRect: a drag beyond kDragThreshold scrolls its content with the pointer (and cancels
//     the press on a button inside it); the wheel scrolls the one under the pointer too;
//   - InputField: a click focuses it with the caret at the end; committed text and editing keys
//     change it at the caret; Enter, or a press anywhere else, ends the edit and the focus;
//   - any other component that implements PointerHandler (a painting surface) gets down, every
//     move while down, and up (also when released outside it), with canvas positions.
// The handlers are fixed at the press: moves and the release go to them wherever the pointer is.
//
// The keyboard side (the caret, committed text, the IME's composition, edit keys) is InputFocus.
//
// Threading: main thread only. Errors: nothing throws for input; listeners that throw are the
// components' own concern (their listener lists log). Handling moves allocates nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/ui/InputFocus.h"
#include "engine/ui/ListenerList.h"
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
    Vec2 wheel;     // Wheel only: notches, y up (away from the user), x right
};

class PointerInput {
  public:
    // How far (canvas units) the pointer moves from where it went down before a scroll rect
    // takes the drag; shorter moves stay a tap.
    static constexpr float kDragThreshold = 12;
    // How far (canvas units) one wheel notch moves a scroll rect's content.
    static constexpr float kWheelStep = 60;

    // `root` is not owned and must outlive this (the UI root: layers are its children).
    explicit PointerInput(Node& root);

    void Handle(const PointerEvent& event);
    // Text the user committed (SDL text input), for the focused input field: inserted at the
    // caret, cut to the field's characterLimit (code points); control characters are dropped.
    void CommitText(std::string_view utf8) { focus_.CommitText(utf8); }
    // The IME's text in progress (empty when it closed); not part of the field's value.
    void Compose(std::string_view utf8) { focus_.Compose(utf8); }
    void Key(EditKey key) { focus_.Key(key); }

    // The topmost raycast target under `point`, or nullptr.
    Node* HitTest(Vec2 point) const;
    // The node whose Button is currently pressed (pointer down on it), or nullptr.
    Node* Pressed() const { return pressed_.Get(); }
    // The node of the input field being edited, or nullptr.
    Node* Focused() const { return focus_.Focused(); }
    // Byte offset of the caret in the focused field's text (0 without focus).
    size_t Caret() const { return focus_.Caret(); }
    const std::string& Composition() const { return focus_.Composition(); }
    bool PointerDown() const { return down_; }
    Vec2 PointerPosition() const { return position_; }

    // Called with the newly focused input field's node, or nullptr when the edit ended (the
    // SDL front end switches text input on and off with it).
    ListenerId AddFocusListener(std::function<void(Node*)> listener) {
        return focus_.AddFocusListener(std::move(listener));
    }
    void RemoveFocusListener(ListenerId id) { focus_.RemoveFocusListener(id); }
    // Called with the canvas position whenever the pointer goes down, wherever it lands (the
    // tap effect), before the press reaches any control.
    ListenerId AddPressListener(Lifetime& owner, std::function<void(Vec2)> listener) {
        return onPress_.Add(owner, std::move(listener));
    }

  private:
    void Down(Vec2 position);
    void Move(Vec2 position);
    void Up(Vec2 position, bool cancelled);
    void Wheel(Vec2 position, Vec2 notches);
    void SetPressedButton(Node* node);
    void BeginScroll(Node& scroll, Vec2 position);
    void FollowScroll(Node& scroll, Vec2 position);
    void DragSlider(Node& node, Vec2 position);

    Node& root_;
    NodeHandle pressed_;   // the Button shown pressed
    NodeHandle clicked_;   // the click handler taken at the press; cleared when a scroll starts
    NodeHandle dragging_;  // the drag handler taken at the press
    bool down_ = false;
    bool dragged_ = false;  // the press became a scroll drag
    Vec2 downAt_;
    Vec2 position_;
    Vec2 scrollFrom_;   // pointer where the scroll drag began
    Vec2 scrollStart_;  // the scroll rect's normalised position then
    InputFocus focus_;
    ListenerList<Vec2> onPress_;
};

}  // namespace engine::ui
