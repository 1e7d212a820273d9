/*
 * Feeds hand-made pointer, wheel, key and text events to a PointerInput and checks what reaches
 * the controls of a small UI tree. Listeners on the controls append strings to scene.log, and most
 * checks compare that log with an expected list, so an extra, missing or swapped entry fails and
 * an empty list means that no listener ran. Tables of cases use a new scene for each case, because
 * clicks, scrolling and focus leave state behind. Positions are canvas units with y growing
 * upwards.
 */
#include "engine/ui/PointerInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PointerScene.h"

namespace engine::ui {
namespace {

using Log = std::vector<std::string>;

std::string NameOf(const Node* node) {
    return node ? node->Name() : "-";
}

// A covers x from 100 to 500 and B from 300 to 700, so x = 400 lies in both and B, added later,
// takes it; x = 500 is already outside A. Hidden starts at y 0 to 100, below the viewport's lower
// edge of 100. Position 0.875 scrolls by (1 - 0.875) * 800 = 100, which lifts Hidden to 100 to
// 200, under the point at y = 150.
TEST(PointerInputHitTest, TopmostRaycastTargetWins) {
    struct Case {
        const char* name;
        Vec2 point;
        std::function<void(PointerScene&)> change;
        const char* hit;
    };
    // The lambdas take auto&, so s has a dependent type and Get<Image> parses as a template call
    // only with the template keyword.
    const Case cases[] = {
        {"A alone", {150, 150}, {}, "Label"},
        {"label off: A itself",
         {150, 250},
         [](auto& s) { s.template Get<Text>("A/Label").raycastTarget = false; },
         "A"},
        {"B over A", {400, 150}, {}, "B"},
        {"B not a target",
         {400, 150},
         [](auto& s) { s.template Get<Image>("B").raycastTarget = false; },
         "Label"},
        {"B's image disabled",
         {400, 150},
         [](auto& s) { s.template Get<Image>("B").SetEnabled(false); },
         "Label"},
        {"B inactive", {400, 150}, [](auto& s) { s.At("B").SetActive(false); }, "Label"},
        {"nothing but the back", {50, 50}, {}, "Back"},
        {"back off",
         {50, 50},
         [](auto& s) { s.template Get<Image>("Back").raycastTarget = false; },
         "-"},
        {"item in the viewport", {1200, 450}, {}, "Item"},
        {"row below the viewport is clipped", {1200, 50}, {}, "Back"},
        {"scrolled into view",
         {1200, 150},
         [](auto& s) { s.template Get<ScrollRect>("List").SetVerticalPosition(0.875f); },
         "Hidden"},
        {"far edge is outside", {500, 150}, [](auto& s) { s.At("B").SetActive(false); }, "Back"},
    };
    for (const auto& c : cases) {
        PointerScene scene;
        if (c.change)
            c.change(scene);
        EXPECT_EQ(NameOf(scene.input.HitTest(c.point)), c.hit) << c.name;
    }
}

struct Sequence {
    const char* name;
    std::vector<PointerEvent> events;
    Log expected;
};

// Replays each sequence on its own scene, after setUp has changed it. A sequence must end with Up
// or Cancel, as the last two checks demand that no press is left over.
void RunSequences(const std::vector<Sequence>& cases,
                  const std::function<void(PointerScene&)>& setUp = {}) {
    for (const auto& c : cases) {
        PointerScene scene;
        if (setUp)
            setUp(scene);
        for (const auto& event : c.events)
            scene.input.Handle(event);
        EXPECT_EQ(scene.log, c.expected) << c.name;
        EXPECT_EQ(scene.input.Pressed(), nullptr) << c.name;
        EXPECT_FALSE(scene.input.PointerDown()) << c.name;
    }
}

// A click needs press and release over the same button, though the pointer may leave and return in
// between. A second Down replaces a press whose Up was lost: A gets no click, and the Up belongs
// to B.
TEST(PointerInputButton, ClickOnReleaseOverTheSameButton) {
    RunSequences({
        {"tap A", {Down(150, 150), Up(160, 160)}, {"click A"}},
        {"tap the overlap clicks only B", {Down(400, 150), Up(400, 150)}, {"click B"}},
        {"release over another button", {Down(150, 150), Move(600, 150), Up(600, 150)}, {}},
        {"out and back again",
         {Down(150, 150), Move(150, 600), Move(150, 150), Up(150, 150)},
         {"click A"}},
        {"cancelled", {Down(150, 150), Cancel()}, {}},
        {"up without down", {Up(150, 150)}, {}},
        {"two taps",
         {Down(150, 150), Up(150, 150), Down(650, 150), Up(650, 150)},
         {"click A", "click B"}},
        {"lost release: the next press starts afresh",
         {Down(150, 150), Down(650, 150), Up(650, 150)},
         {"click B"}},
    });
}

// The topmost node takes the press whether or not it can click. Falling through to A would click a
// button that the user sees covered by B.
TEST(PointerInputButton, AButtonThatCannotClickStillTakesThePress) {
    RunSequences({{"B not interactable over A", {Down(400, 150), Up(400, 150)}, {}},
                  {"A outside B", {Down(150, 150), Up(150, 150)}, {"click A"}}},
                 [](PointerScene& s) { s.Get<Button>("B").SetInteractable(false); });
    RunSequences(
        {{"B's button disabled: its image still covers A", {Down(400, 150), Up(400, 150)}, {}}},
        [](PointerScene& s) { s.Get<Button>("B").SetEnabled(false); });
}

// Pressed() turns null at (150, 600), above A's top edge of 300, yet the press is remembered:
// coming back restores it, and the final Up still clicks.
TEST(PointerInputButton, PressedWhileDownAndOverIt) {
    PointerScene scene;
    const PointerEvent events[] = {Down(150, 150), Move(200, 150), Move(150, 600), Move(150, 150),
                                   Up(150, 150)};
    Log seen;
    for (const auto& event : events) {
        scene.input.Handle(event);
        // Joins the input's view with the button's own flag, so a step where the two disagree
        // gives "- tinted" or a bare "A" and fails.
        seen.push_back(NameOf(scene.input.Pressed()) +
                       (scene.Get<Button>("A").Pressed() ? " tinted" : ""));
    }
    EXPECT_EQ(seen, (Log{"A tinted", "A tinted", "-", "A tinted", "-"}));
    EXPECT_EQ(scene.log, Log{"click A"});
}

// A button can go away inside its own click callback, while Handle is still running, or between
// Down and Up. Neither may leave the input holding the dead node, and the second must end without
// a click.
TEST(PointerInputButton, ADestroyedButtonIsForgotten) {
    PointerScene scene;
    scene.Get<Button>("A").AddClickListener([&] { scene.At("A").Destroy(); });
    scene.input.Handle(Down(150, 150));
    scene.input.Handle(Up(150, 150));
    EXPECT_EQ(scene.root.Find("A"), nullptr);

    scene.input.Handle(Down(650, 150));
    scene.At("B").Destroy();
    scene.input.Handle(Move(660, 150));
    scene.input.Handle(Up(660, 150));
    EXPECT_EQ(scene.log, Log{"click A"});
    EXPECT_EQ(scene.input.Pressed(), nullptr);
}

// The move that crosses the threshold starts the drag but scrolls nothing. From 420, the move to
// 430 is too short, 440 starts the drag, and 640 adds 200, giving 1 - 200 / 800 = 0.75. Once a
// drag has started there is no click, even if the finger returns to its first point. Position 1 is
// the top, where pulling down changes and logs nothing.
TEST(PointerInputScroll, AShortMoveIsATapALongOneScrollsWithoutClicking) {
    // Content overflows by 800; a drag of 200 upwards past the threshold is a quarter.
    RunSequences({
        {"tap the item", {Down(1200, 450), Move(1205, 455), Up(1205, 455)}, {"click Item"}},
        {"drag past the threshold",
         {Down(1200, 420), Move(1200, 430), Move(1200, 440), Move(1200, 640), Up(1200, 640)},
         {"scroll 0 0.75"}},
        {"drag back does not click",
         {Down(1200, 420), Move(1200, 440), Move(1200, 420), Up(1200, 420)},
         {}},
        {"cannot scroll above the top", {Down(1200, 300), Move(1200, 200), Up(1200, 200)}, {}},
        {"drag from the background",
         {Down(1300, 200), Move(1300, 250), Move(1300, 1050), Up(1300, 1050)},
         {"scroll 0 0"}},
    });
}

// The pointer moves in canvas units, the content in the list's local units. At scale 2 a move of
// 150 must shift the content by 75 local units. The list's pivot is its bottom-left corner, so its
// centre goes from (1200, 300) to (1400, 500) and has to be read from WorldRect.
TEST(PointerInputScroll, ContentFollowsTheFingerAtAnyScale) {
    for (float scale : {1.0f, 2.0f}) {
        PointerScene scene;
        Node& list = scene.At("List");
        list.Transform().localScale = {scale, scale, 1};
        Node& content = scene.At("List/Content");
        Vec2 start = list.WorldRect().Center();
        scene.input.Handle(Down(start.x, start.y));
        scene.input.Handle(Move(start.x, start.y + 20));  // past the threshold: the drag begins
        // Read after the drag has begun, so that only 170 - 20 = 150 counts.
        float before = content.WorldRect().y;
        scene.input.Handle(Move(start.x, start.y + 170));
        EXPECT_FLOAT_EQ(content.WorldRect().y - before, 150) << scale;
        EXPECT_EQ(scene.input.Pressed(), nullptr) << scale;
        scene.input.Handle(Up(start.x, start.y + 170));
    }
}

// One notch changes the position by 60 / 800 = 0.075, two by 0.15, hence 0.925 and 0.85. On a
// vertical rect, +1 on x acts like -1 on y. The content is as wide as the viewport, so the
// horizontal rect has nothing to move.
TEST(PointerInputScroll, WheelScrollsTheRectUnderThePointer) {
    struct Case {
        const char* name;
        bool horizontal;
        bool vertical;
        Vec2 at;
        Vec2 notches;
        Log expected;
    };
    // Overflow 800 vertically; one notch is 60 units.
    const Case cases[] = {
        {"down shows what is below", false, true, {1200, 300}, {0, -2}, {"scroll 0 0.85"}},
        {"up at the top stays", false, true, {1200, 300}, {0, 1}, {}},
        {"over an item inside", false, true, {1200, 450}, {0, -1}, {"scroll 0 0.925"}},
        {"outside the viewport", false, true, {1200, 50}, {0, -1}, {}},
        {"sideways wheel drives the vertical rect",
         false,
         true,
         {1200, 300},
         {1, 0},
         {"scroll 0 0.925"}},
        {"horizontal rect without overflow", true, false, {1200, 300}, {0, -1}, {}},
    };
    for (const auto& c : cases) {
        PointerScene scene;
        auto& scroll = scene.Get<ScrollRect>("List");
        scroll.horizontal = c.horizontal;
        scroll.vertical = c.vertical;
        scene.input.Handle(Wheel(c.at.x, c.at.y, c.notches));
        EXPECT_EQ(scene.log, c.expected) << c.name;
    }
}

// The value is 10 * (x - 100) / 500, clamped to 0 to 10, so x = 225 gives 2.5; y does not matter
// once the drag has begun. Only changes are reported: pressing at x = 100 asks for the 0 it
// already has, and the Up at (900, 900) repeats 10.
TEST(PointerInputSlider, DownAndDragSetTheValueAlongTheRect) {
    RunSequences({
        {"down at the left end: already there", {Down(100, 520), Up(100, 520)}, {}},
        {"down at a quarter", {Down(225, 520), Up(225, 520)}, {"volume 2.5"}},
        {"down in the middle, drag right and past the end",
         {Down(350, 520), Move(475, 520), Move(900, 900), Up(900, 900)},
         {"volume 5", "volume 7.5", "volume 10"}},
        {"drag left of the start",
         {Down(200, 520), Move(0, 520), Up(0, 520)},
         {"volume 2", "volume 0"}},
    });
    RunSequences({{"not interactable", {Down(350, 520), Move(400, 520), Up(400, 520)}, {}}},
                 [](PointerScene& s) { s.Get<Slider>("Volume").SetInteractable(false); });
}

// The slider keeps the press although the finger first moves 100 units up, enough to start a
// scroll elsewhere. The values are 10 * 100 / 500 = 2 and 10 * 300 / 500 = 6.
TEST(PointerInputSlider, ASliderInsideAScrollRectTakesTheDrag) {
    PointerScene scene;
    Node& slider = scene.At("Volume");
    slider.SetParent(scene.At("List/Content"));
    // The content's bottom edge is at 500 - 1200 = -700, and the slider hangs on its bottom-left
    // corner, so 1000 puts it at y = 300.
    slider.Transform().anchoredPosition = {0, 1000};  // world 1000..1500 × 300..350
    for (const auto& event : {Down(1100, 320), Move(1100, 420), Move(1300, 420), Up(1300, 420)})
        scene.input.Handle(event);
    EXPECT_EQ(scene.log, (Log{"volume 2", "volume 6"}));
}

// T1 starts on. The old toggle goes off before the new one reports on, and the group refuses to be
// left with none, so tapping T1 does nothing.
TEST(PointerInputToggle, TapsSwitchWithinTheGroup) {
    RunSequences({
        {"tap the second", {Down(260, 710), Up(260, 710)}, {"T1 off", "T2 on"}},
        {"tap the one on: the group keeps it", {Down(110, 710), Up(110, 710)}, {}},
        {"drag off before release", {Down(410, 710), Move(410, 900), Up(410, 900)}, {}},
        {"second then third",
         {Down(260, 710), Up(260, 710), Down(410, 710), Up(410, 710)},
         {"T1 off", "T2 on", "T2 off", "T3 on"}},
    });
}

// The press lands on Dot, which has no handler, and goes to the one on its parent, Paint. Cancel
// carries no position, so the stroke ends with an up at the last known point, (1610, 210).
TEST(PointerInputHandler, FollowsThePointerFromDownToUpWherever) {
    RunSequences({
        {"on the dot inside",
         {Down(1610, 210), Move(1700, 300), Move(10, 10), Up(20, 30)},
         {"down 1610 210", "drag 1700 300", "drag 10 10", "up 20 30"}},
        {"moves before the press are not drags",
         {Move(1610, 210), Down(1620, 220), Up(1620, 220)},
         {"down 1620 220", "up 1620 220"}},
        {"cancel ends the stroke", {Down(1610, 210), Cancel()}, {"down 1610 210", "up 1610 210"}},
    });
    RunSequences({{"disabled", {Down(1610, 210), Up(1610, 210)}, {}}},
                 [](PointerScene& s) { s.Get<RecordingHandler>("Paint").SetEnabled(false); });
}

// Puts focus changes into the same log as edits and clicks, so that their order can be checked.
struct FieldScene : PointerScene {
    FieldScene() {
        input.AddFocusListener([this](Node* node) { log.push_back("focus " + NameOf(node)); });
    }
    void Tap(float x, float y) {
        input.Handle(Down(x, y));
        input.Handle(Up(x, y));
    }
    void TapField() { Tap(1100, 720); }
    const std::string& Value() { return Get<InputField>("Name").Value(); }
};

// Focus comes with a release over the field but goes with a press elsewhere, so "end " and "focus
// -" precede "click A". Nothing follows "end " because the field is still empty.
TEST(PointerInputField, ClickFocusesAndEndsElsewhere) {
    struct Case {
        const char* name;
        std::function<void(FieldScene&)> act;
        Log expected;
        const char* focused;
    };
    const Case cases[] = {
        {"tap focuses", [](auto& s) { s.TapField(); }, {"focus Name"}, "Name"},
        {"tap again keeps it",
         [](auto& s) {
             s.TapField();
             s.TapField();
         },
         {"focus Name"},
         "Name"},
        {"press elsewhere ends it",
         [](auto& s) {
             s.TapField();
             s.input.Handle(Down(50, 50));
         },
         {"focus Name", "end ", "focus -"},
         "-"},
        {"tap a button ends it, then clicks",
         [](auto& s) {
             s.TapField();
             s.Tap(150, 150);
         },
         {"focus Name", "end ", "focus -", "click A"},
         "-"},
        {"enter ends it",
         [](auto& s) {
             s.TapField();
             s.input.Key(EditKey::Enter);
         },
         {"focus Name", "end ", "focus -"},
         "-"},
        {"press on it, release elsewhere",
         [](auto& s) {
             s.input.Handle(Down(1100, 720));
             s.input.Handle(Up(50, 50));
         },
         {},
         "-"},
        {"not interactable",
         [](auto& s) {
             s.template Get<InputField>("Name").SetInteractable(false);
             s.TapField();
         },
         {},
         "-"},
        {"text without focus is dropped", [](auto& s) { s.input.CommitText("a"); }, {}, "-"},
    };
    for (const auto& c : cases) {
        FieldScene scene;
        c.act(scene);
        EXPECT_EQ(scene.log, c.expected) << c.name;
        EXPECT_EQ(NameOf(scene.input.Focused()), c.focused) << c.name;
    }
}

// The steps share one field and build on each other. Caret() is a byte offset, while moves,
// deletions and the limit go by code points: "世界" typed at byte 4 of "你a好" has room for one
// character, so the caret moves 3 bytes to 7.
TEST(PointerInputField, EditsAtTheCaretByCodePoint) {
    struct Step {
        std::function<void(PointerInput&)> act;
        const char* value;
        size_t caret;
    };
    auto commit = [](const char* text) { return [=](PointerInput& in) { in.CommitText(text); }; };
    auto key = [](EditKey k) { return [=](PointerInput& in) { in.Key(k); }; };
    // The field holds at most 4 code points; each Chinese character is 3 bytes.
    const Step steps[] = {
        {commit("你好"), "你好", 6},
        {key(EditKey::Left), "你好", 3},
        {commit("a"), "你a好", 4},
        {commit("世界"), "你a世好", 7},  // only one more fits
        {commit("x"), "你a世好", 7},
        {key(EditKey::Home), "你a世好", 0},
        {key(EditKey::Left), "你a世好", 0},
        {key(EditKey::Delete), "a世好", 0},
        {key(EditKey::Right), "a世好", 1},
        {key(EditKey::Right), "a世好", 4},
        {key(EditKey::Backspace), "a好", 1},
        {key(EditKey::End), "a好", 4},
        {key(EditKey::Delete), "a好", 4},
        {key(EditKey::Right), "a好", 4},
        {commit("b\n\tc"), "a好bc", 6},  // control characters dropped
        {key(EditKey::Backspace), "a好b", 5},
    };
    FieldScene scene;
    scene.TapField();
    int index = 0;
    for (const auto& step : steps) {
        step.act(scene.input);
        EXPECT_EQ(scene.Value(), step.value) << "step " << index;
        EXPECT_EQ(scene.input.Caret(), step.caret) << "step " << index;
        ++index;
    }
    scene.input.Key(EditKey::Enter);
    // Sixteen steps give seven text entries, as caret moves, the refused "x" and the Delete at the
    // end change nothing and must not notify.
    EXPECT_EQ(scene.log, (Log{"focus Name", "text 你好", "text 你a好", "text 你a世好", "text a世好",
                              "text a好", "text a好bc", "text a好b", "end a好b", "focus -"}));
    EXPECT_EQ(scene.input.Caret(), 0u);
}

// While a composition is open, Backspace and Enter neither change the value nor end the focus.
// CommitText clears the composition, and keys edit the field again.
TEST(PointerInputField, CompositionStaysOutUntilCommitted) {
    FieldScene scene;
    scene.Get<InputField>("Name").SetTextWithoutNotify("我");
    scene.TapField();
    scene.input.Compose("ni");
    scene.input.Key(EditKey::Backspace);  // the IME's, not the field's
    scene.input.Key(EditKey::Enter);
    EXPECT_EQ(scene.input.Composition(), "ni");
    EXPECT_EQ(scene.Value(), "我");
    EXPECT_EQ(NameOf(scene.input.Focused()), "Name");
    scene.input.CommitText("你");
    EXPECT_EQ(scene.input.Composition(), "");
    EXPECT_EQ(scene.Value(), "我你");
    scene.input.Key(EditKey::Backspace);
    EXPECT_EQ(scene.Value(), "我");
    EXPECT_EQ(scene.log, (Log{"focus Name", "text 我你", "text 我"}));
}

// Left puts the caret at byte 3. The boundaries in "a好" are 0, 1 and 4, so it falls back to 1;
// inserting at 3 would split the character and leave invalid UTF-8.
TEST(PointerInputField, CaretStaysOnACodePointWhenTheTextChangesUnderIt) {
    FieldScene scene;
    auto& field = scene.Get<InputField>("Name");
    field.SetTextWithoutNotify("好好");
    scene.TapField();
    scene.input.Key(EditKey::Left);
    field.SetTextWithoutNotify("a好");  // byte 3 now falls inside 好
    EXPECT_EQ(scene.input.Caret(), 1u);
    field.SetTextWithoutNotify("a");
    EXPECT_EQ(scene.input.Caret(), 1u);
    field.SetTextWithoutNotify("");
    EXPECT_EQ(scene.input.Caret(), 0u);
    scene.input.CommitText("中");
    EXPECT_EQ(field.Value(), "中");
}

}  // namespace
}  // namespace engine::ui
