// The SDL2 front end of PointerInput: mouse and touch become the one primary pointer, the wheel
// scrolls, committed text and the edit keys go to the focused input field, and SDL text input
// (with the IME and any on-screen keyboard) is on exactly while an input field has the focus.
//
// Has: left mouse button, motion, wheel (precise, flipped directions undone); the first finger
// of a touch while no other finger or mouse button is down (later fingers are ignored until it
// lifts); SDL_TEXTINPUT; SDL_TEXTEDITING as the composition shown; Backspace, Delete, Left,
// Right, Home, End, Return and keypad Enter; losing window focus cancels a press.
// Lacks: multi-touch, right and middle buttons, SDL_TEXTEDITING_EXT (longer compositions arrive
// cut to 31 bytes), the IME candidate window's position (SDL_SetTextInputRect).
//
// Mouse events SDL synthesises from touch (which == SDL_TOUCH_MOUSEID) and touch events it
// synthesises from the mouse (touchId == SDL_MOUSE_TOUCHID) are dropped, so a tap counts once.
//
// Construct it after the window exists: SDL's video start-up turns text input on, and the
// constructor turns it off while nothing is focused. `input` must outlive this.
// Main thread only. Errors: an event it cannot place (a touch without a window) is logged once
// and dropped.
#pragma once

#include <SDL2/SDL_events.h>

#include <functional>

#include "engine/ui/PointerInput.h"
#include "engine/ui/Vec2.h"

namespace engine::render {

class SdlInput {
  public:
    // Window coordinates (SDL's mouse units, y down) to canvas units (y up).
    using ScreenToCanvas = std::function<ui::Vec2(ui::Vec2 screenPixels)>;
    // The window's size in the same units, for the normalised touch positions.
    using WindowSize = std::function<ui::Vec2()>;

    // Without `windowSize`, the size of the window named by each touch event is read from SDL.
    SdlInput(ui::PointerInput& input, ScreenToCanvas screenToCanvas, WindowSize windowSize = {});
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void Handle(const SDL_Event& event);

    // Sets SDL text input to match the focus, whatever SDL's state (after something else
    // switched it).
    void SyncTextInput();

  private:
    void Pointer(ui::PointerEvent::Type type, ui::Vec2 screen);
    void Mouse(const SDL_Event& event);
    void Finger(const SDL_Event& event);
    void Keyboard(const SDL_KeyboardEvent& key);
    bool FingerPosition(const SDL_TouchFingerEvent& finger, ui::Vec2& screen);
    void SetTextInput(bool on);

    ui::PointerInput& input_;
    ScreenToCanvas screenToCanvas_;
    WindowSize windowSize_;
    ui::ListenerId focusListener_ = 0;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    SDL_TouchID touch_ = 0;
    SDL_FingerID finger_ = 0;
    bool warnedNoWindow_ = false;
    bool textInput_ = false;
};

}  // namespace engine::render
