/*
 * Translates SDL events into PointerInput calls. Handle sorts events by type; Mouse and Finger
 * share mouseDown_ and fingerDown_, so one device at a time can hold the press, and Pointer
 * converts window positions to canvas positions on the way. Text and edit keys go straight to
 * PointerInput. Focus changes drive SDL text input through a listener, and Handle compares the two
 * again after each event.
 */
#include "engine/ui/sdl/SdlInput.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>
#include <SDL2/SDL_video.h>

#include <utility>

#include "engine/core/Log.h"

namespace engine::render {

using ui::PointerEvent;
using ui::Vec2;

SdlInput::SdlInput(ui::PointerInput& input, ScreenToCanvas screenToCanvas, WindowSize windowSize)
    : input_(input),
      screenToCanvas_(std::move(screenToCanvas)),
      windowSize_(std::move(windowSize)) {
    // A null node means that nothing has the focus; the pointer converts to the bool that
    // SetTextInput takes. The lambda holds `this`, so the destructor has to remove it.
    focusListener_ = input_.AddFocusListener([this](ui::Node* node) { SetTextInput(node); });
    SyncTextInput();
}

SdlInput::~SdlInput() {
    input_.RemoveFocusListener(focusListener_);
}

void SdlInput::SyncTextInput() {
    // Forces the call even when the flag already agrees: SDL may have changed it meanwhile.
    const bool on = input_.Focused() != nullptr;
    // The flag is set to the opposite of the wanted state to get past the early return in
    // SetTextInput. With a field focused, `on` is true, the flag becomes false and
    // SDL_StartTextInput is called.
    textInput_ = !on;
    SetTextInput(on);
}

void SdlInput::SetTextInput(bool on) {
    // Handle asks after each event, so SDL is called only when the state changes.
    if (on == textInput_)
        return;
    textInput_ = on;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlInput::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            Mouse(event);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            Finger(event);
            break;
        case SDL_TEXTINPUT:
            input_.CommitText(event.text.text);
            break;
        case SDL_TEXTEDITING:
            input_.Compose(event.edit.text);
            break;
        case SDL_KEYDOWN:
            Keyboard(event.key);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && (mouseDown_ || fingerDown_)) {
                // Cleared before the Cancel goes out, so a release that arrives later finds no
                // press on record and is dropped instead of following the Cancel as an Up.
                mouseDown_ = fingerDown_ = false;
                input_.Handle({PointerEvent::Type::Cancel, input_.PointerPosition(), {}});
            }
            break;
        default:
            break;
    }
    // A focused field that was destroyed ends no edit: catch up here.
    SetTextInput(input_.Focused() != nullptr);
}

void SdlInput::Pointer(PointerEvent::Type type, Vec2 screen) {
    input_.Handle({type, screenToCanvas_(screen), {}});
}

void SdlInput::Mouse(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT || fingerDown_)
                return;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // A release without a recorded press is ignored, for example when the press came while
            // a finger was down or was cancelled by the loss of window focus.
            if (!down && !mouseDown_)
                return;
            mouseDown_ = down;
            Pointer(down ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                    {static_cast<float>(b.x), static_cast<float>(b.y)});
            return;
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = event.motion;
            if (m.which == SDL_TOUCH_MOUSEID || fingerDown_)
                return;
            // Motion is sent with no button held too, so PointerInput can follow the pointer
            // between presses.
            Pointer(PointerEvent::Type::Move, {static_cast<float>(m.x), static_cast<float>(m.y)});
            return;
        }
        case SDL_MOUSEWHEEL: {
            const SDL_MouseWheelEvent& w = event.wheel;
            if (w.which == SDL_TOUCH_MOUSEID)
                return;
            // A flipped wheel reports reversed values: a preciseY of -1.5 is passed on as 1.5.
            float sign = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Vec2 at = screenToCanvas_({static_cast<float>(w.mouseX), static_cast<float>(w.mouseY)});
            input_.Handle({PointerEvent::Type::Wheel, at, {sign * w.preciseX, sign * w.preciseY}});
            return;
        }
        default:
            return;
    }
}

bool SdlInput::FingerPosition(const SDL_TouchFingerEvent& finger, Vec2& screen) {
    Vec2 size;
    if (windowSize_) {
        size = windowSize_();
    } else {
        SDL_Window* window = SDL_GetWindowFromID(finger.windowID);
        // When the event names no known window, the one with keyboard focus stands in for it.
        if (!window)
            window = SDL_GetKeyboardFocus();
        if (!window) {
            // std::exchange returns the old flag while setting it, so only the first such touch is
            // logged.
            if (!std::exchange(warnedNoWindow_, true))
                log::Warning("SdlInput: a touch without a window is dropped");
            return false;
        }
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        size = {static_cast<float>(w), static_cast<float>(h)};
    }
    // SDL gives touch positions as fractions of the window: x 0.25 in a window 800 wide becomes
    // 200.
    screen = {finger.x * size.x, finger.y * size.y};
    return true;
}

void SdlInput::Finger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& f = event.tfinger;
    if (f.touchId == SDL_MOUSE_TOUCHID)
        return;
    // Finger ids are told apart within a touch device, so the device id has to match as well.
    bool primary = fingerDown_ && f.touchId == touch_ && f.fingerId == finger_;
    if (event.type == SDL_FINGERDOWN) {
        if (fingerDown_ || mouseDown_)
            return;
        Vec2 screen;
        // The position is settled before any state changes. A touch that cannot be placed leaves
        // fingerDown_ false, so its later motion and release are ignored and another finger can
        // start a press.
        if (!FingerPosition(f, screen))
            return;
        fingerDown_ = true;
        touch_ = f.touchId;
        finger_ = f.fingerId;
        Pointer(PointerEvent::Type::Down, screen);
        return;
    }
    if (!primary)
        return;
    Vec2 screen;
    bool placed = FingerPosition(f, screen);
    if (event.type == SDL_FINGERUP) {
        // The press ends even if the release cannot be placed. A Cancel at the last pointer
        // position then takes the place of the Up, so PointerInput is not left with a press held.
        fingerDown_ = false;
        if (placed)
            Pointer(PointerEvent::Type::Up, screen);
        else
            input_.Handle({PointerEvent::Type::Cancel, input_.PointerPosition(), {}});
    } else if (placed) {
        Pointer(PointerEvent::Type::Move, screen);
    }
}

void SdlInput::Keyboard(const SDL_KeyboardEvent& key) {
    // Key repeats are not filtered out, so holding Backspace or an arrow key keeps acting.
    switch (key.keysym.sym) {
        case SDLK_BACKSPACE:
            input_.Key(ui::EditKey::Backspace);
            break;
        case SDLK_DELETE:
            input_.Key(ui::EditKey::Delete);
            break;
        case SDLK_LEFT:
            input_.Key(ui::EditKey::Left);
            break;
        case SDLK_RIGHT:
            input_.Key(ui::EditKey::Right);
            break;
        case SDLK_HOME:
            input_.Key(ui::EditKey::Home);
            break;
        case SDLK_END:
            input_.Key(ui::EditKey::End);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            input_.Key(ui::EditKey::Enter);
            break;
        default:
            break;
    }
}

}  // namespace engine::render
