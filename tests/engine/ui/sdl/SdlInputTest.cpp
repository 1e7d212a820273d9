/*
 * Feeds hand-built SDL events to SdlInput and checks what arrives in a UI scene. The helpers take
 * canvas positions and turn them into the window units that SDL reports, while SdlInput gets the
 * opposite mapping, so an event should arrive at the position the test named. The scene logs
 * clicks, drags, scrolling and text edits in order. The text tests also read SDL's own text input
 * state, which is shared by the whole process and so outlives a scene.
 */
#include "engine/ui/sdl/SdlInput.h"

#include <SDL2/SDL_keyboard.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../PointerScene.h"

namespace engine::render {
namespace {

using ui::Vec2;
using Log = std::vector<std::string>;

// A 960 × 540 window showing the canvas at half size: canvas = (2x, 1080 - 2y).
constexpr Vec2 kWindow{960, 540};

// Window y grows downwards and canvas y upwards, hence the subtraction: window (75, 465) is canvas
// (150, 150).
Vec2 ToCanvas(Vec2 screen) {
    return {screen.x * 2, 1080 - screen.y * 2};
}

// Window position of a canvas point.
Vec2 Screen(float x, float y) {
    // Must stay the exact inverse of ToCanvas, or events land away from the points the tests name.
    return {x / 2, (1080 - y) / 2};
}

// The value of which tells a real mouse from the mouse events SDL makes out of touches, which
// carry SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(Uint32 type, Vec2 canvas, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    Vec2 s = Screen(canvas.x, canvas.y);
    // SDL mouse positions are whole pixels and the cast drops fractions, so only even canvas
    // coordinates come back unchanged.
    e.button.x = static_cast<Sint32>(s.x);
    e.button.y = static_cast<Sint32>(s.y);
    return e;
}

SDL_Event MouseMotion(Vec2 canvas, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    Vec2 s = Screen(canvas.x, canvas.y);
    e.motion.x = static_cast<Sint32>(s.x);
    e.motion.y = static_cast<Sint32>(s.y);
    return e;
}

// The default touch id stands for an ordinary touch device. SDL_MOUSE_TOUCHID marks touches that
// SDL makes out of the mouse.
SDL_Event FingerEvent(Uint32 type, Vec2 canvas, SDL_FingerID finger = 1, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    Vec2 s = Screen(canvas.x, canvas.y);
    // SDL gives finger positions as fractions of the window, not pixels, which is why SdlInput is
    // also handed the window size.
    e.tfinger.x = s.x / kWindow.x;
    e.tfinger.y = s.y / kWindow.y;
    return e;
}

SDL_Event WheelEvent(Vec2 canvas, float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    Vec2 s = Screen(canvas.x, canvas.y);
    e.wheel.mouseX = static_cast<Sint32>(s.x);
    e.wheel.mouseY = static_cast<Sint32>(s.y);
    e.wheel.y = static_cast<Sint32>(y);
    // Keeps the fraction that the whole-number field above loses.
    e.wheel.preciseY = y;
    e.wheel.direction = direction;
    return e;
}

SDL_Event TextEvent(Uint32 type, const char* text) {
    SDL_Event e{};
    e.type = type;
    // Both events keep their text in a fixed array at the same place.
    char* into = type == SDL_TEXTINPUT ? e.text.text : e.edit.text;
    // strncpy pads a shorter text with zeros, which also terminates it. Longer text would be cut
    // at a byte, possibly inside a character.
    std::strncpy(into, text, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    return e;
}

SDL_Event KeyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event FocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

struct SdlScene : ui::PointerScene {
    // The input it refers to belongs to the base class and is therefore constructed first.
    SdlInput sdl{input, ToCanvas, [] { return kWindow; }};
    void Feed(const std::vector<SDL_Event>& events) {
        for (const auto& e : events)
            sdl.Handle(e);
    }
};

TEST(SdlInput, MouseAndTouchBecomeOnePointer) {
    const Vec2 a{150, 150};
    // Away from the target that logs "click A", so a press at a that is released here must log
    // nothing.
    const Vec2 b{650, 150};
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        Log expected;
    };
    // A tap can reach the program twice, as finger events and as mouse events made from them, and
    // the reverse can happen for a mouse. Each copy is dropped by its device id. While one finger
    // is down, a second one neither clicks nor ends the first press, so lifting the first still
    // logs "click A".
    const Case cases[] = {
        {"mouse click",
         {MouseButton(SDL_MOUSEBUTTONDOWN, a), MouseButton(SDL_MOUSEBUTTONUP, a)},
         {"click A"}},
        {"mouse released elsewhere",
         {MouseButton(SDL_MOUSEBUTTONDOWN, a), MouseMotion(b), MouseButton(SDL_MOUSEBUTTONUP, b)},
         {}},
        {"right button ignored",
         {MouseButton(SDL_MOUSEBUTTONDOWN, a, 0, SDL_BUTTON_RIGHT),
          MouseButton(SDL_MOUSEBUTTONUP, a, 0, SDL_BUTTON_RIGHT)},
         {}},
        {"a tap with SDL's mouse copy counts once",
         {FingerEvent(SDL_FINGERDOWN, a), MouseButton(SDL_MOUSEBUTTONDOWN, a, SDL_TOUCH_MOUSEID),
          FingerEvent(SDL_FINGERUP, a), MouseButton(SDL_MOUSEBUTTONUP, a, SDL_TOUCH_MOUSEID)},
         {"click A"}},
        {"mouse copies of touch alone do nothing",
         {MouseButton(SDL_MOUSEBUTTONDOWN, a, SDL_TOUCH_MOUSEID),
          MouseButton(SDL_MOUSEBUTTONUP, a, SDL_TOUCH_MOUSEID)},
         {}},
        {"touch copies of the mouse do nothing",
         {FingerEvent(SDL_FINGERDOWN, a, 1, SDL_MOUSE_TOUCHID),
          FingerEvent(SDL_FINGERUP, a, 1, SDL_MOUSE_TOUCHID)},
         {}},
        {"a second finger is ignored",
         {FingerEvent(SDL_FINGERDOWN, a, 1), FingerEvent(SDL_FINGERDOWN, b, 2),
          FingerEvent(SDL_FINGERUP, b, 2), FingerEvent(SDL_FINGERUP, a, 1)},
         {"click A"}},
        {"finger moved off before lifting",
         {FingerEvent(SDL_FINGERDOWN, a), FingerEvent(SDL_FINGERMOTION, b),
          FingerEvent(SDL_FINGERUP, b)},
         {}},
        {"lost window focus cancels",
         {MouseButton(SDL_MOUSEBUTTONDOWN, a), FocusLost(), MouseButton(SDL_MOUSEBUTTONUP, a)},
         {}},
    };
    for (const auto& c : cases) {
        // A fresh scene for each case keeps a press left open by one from leaking into the next.
        SdlScene scene;
        scene.Feed(c.events);
        EXPECT_EQ(scene.log, c.expected) << c.name;
        // Checked for the cases without a click too: after a cancelled or ignored press, no
        // pointer may remain held.
        EXPECT_FALSE(scene.input.PointerDown()) << c.name;
    }
}

TEST(SdlInput, PositionsReachTheCanvas) {
    // The painting surface reports the canvas positions it gets.
    // Touch at 7/8 and 13/16 of the window (exact in binary), the mouse at whole pixels.
    SdlScene scene;
    // For the first touch, x is 1680 / 2 / 960 = 7/8 and y is (1080 - 135) / 2 / 540 = 7/8. The y
    // of 202.5 falls between whole pixels, which shows that touch positions are not rounded.
    scene.Feed(
        {FingerEvent(SDL_FINGERDOWN, {1680, 135}), FingerEvent(SDL_FINGERMOTION, {1560, 202.5f}),
         FingerEvent(SDL_FINGERUP, {1560, 202.5f}), MouseButton(SDL_MOUSEBUTTONDOWN, {1620, 220}),
         MouseMotion({1640, 240}), MouseButton(SDL_MOUSEBUTTONUP, {1640, 240})});
    EXPECT_EQ(scene.log, (Log{"down 1680 135", "drag 1560 202.5", "up 1560 202.5", "down 1620 220",
                              "drag 1640 240", "up 1640 240"}));
}

TEST(SdlInput, WheelScrollsWithFlippedDirectionsUndone) {
    SdlScene scene;
    scene.Feed({WheelEvent({1200, 300}, -2), WheelEvent({1200, 300}, 1, SDL_MOUSEWHEEL_FLIPPED)});
    // One wheel step moves the position by 0.075. Two steps down go from 1 to 0.85, and the
    // flipped +1 counts as -1 and gives 0.775. Taken as it stands, it would give 0.925.
    EXPECT_EQ(scene.log, (Log{"scroll 0 0.85", "scroll 0 0.775"}));
}

TEST(SdlInput, TextInputIsOnWhileAFieldIsFocused) {
    SdlScene scene;
    // Relies on earlier tests in the same process having left text input off.
    EXPECT_FALSE(SDL_IsTextInputActive());
    const Vec2 field{1100, 720};
    scene.Feed({MouseButton(SDL_MOUSEBUTTONDOWN, field), MouseButton(SDL_MOUSEBUTTONUP, field)});
    EXPECT_TRUE(SDL_IsTextInputActive());
    // During a composition the key belongs to the input method: the backspace must neither edit
    // the field nor change the composition, and the log shows no entry for it.
    scene.Feed({TextEvent(SDL_TEXTEDITING, "ni"), KeyDown(SDLK_BACKSPACE)});
    EXPECT_EQ(scene.input.Composition(), "ni");
    // With the text committed, keys edit again. Left and Backspace remove the first character, End
    // and "!" give "好!", and Home and Delete leave "!". Right then moves the caret to 1, and the
    // plain letter key adds nothing, since letters arrive as text events.
    scene.Feed({TextEvent(SDL_TEXTINPUT, "你好"), TextEvent(SDL_TEXTEDITING, ""),
                KeyDown(SDLK_LEFT), KeyDown(SDLK_BACKSPACE), KeyDown(SDLK_END),
                TextEvent(SDL_TEXTINPUT, "!"), KeyDown(SDLK_HOME), KeyDown(SDLK_DELETE),
                KeyDown(SDLK_RIGHT), KeyDown(SDLK_a)});
    EXPECT_EQ(scene.input.Caret(), 1u);
    EXPECT_TRUE(SDL_IsTextInputActive());
    // The keypad's Enter ends the edit, which logs "end !" and turns text input off again.
    scene.Feed({KeyDown(SDLK_KP_ENTER)});
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(scene.log, (Log{"text 你好", "text 好", "text 好!", "text !", "end !"}));
}

TEST(SdlInput, TextInputStopsWhenTheFocusedFieldIsDestroyed) {
    SdlScene scene;
    const Vec2 field{1100, 720};
    scene.Feed({MouseButton(SDL_MOUSEBUTTONDOWN, field), MouseButton(SDL_MOUSEBUTTONUP, field)});
    EXPECT_TRUE(SDL_IsTextInputActive());
    // The field goes away while it has the focus, without an Enter or a click elsewhere to end the
    // edit.
    scene.At("Name").Destroy();
    // The move has nothing to do with the field. It gives SdlInput an event to handle, after which
    // text input must be off.
    scene.Feed({MouseMotion({50, 50})});
    EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace engine::render
