/*
 * Attaches UI components to nodes built in memory, changes their state through the public calls
 * and compares what the listeners recorded with the expected sequence. No loop is needed, because
 * listeners run inside the call that triggers them. Several tests let a listener remove other
 * listeners or destroy the node, toggle or group that is still busy calling it. After such a call
 * the tests look just at the survivors, since references to destroyed components dangle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Node.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {
namespace {

TEST(UiComponents, TypedLookupFindsTheFirstOfAType) {
    Node node("N");
    EXPECT_EQ(node.GetComponent<Image>(), nullptr);
    Image& image = node.AddComponent<Image>();
    node.AddComponent<Text>();
    node.AddComponent<Image>();
    EXPECT_EQ(node.GetComponent<Image>(), &image);
    EXPECT_EQ(&image.Owner(), &node);
    EXPECT_EQ(node.ComponentCount(), 3u);
}

// Each row after the first clears one flag, so each of the four conditions is shown to block the
// click by itself. An inactive parent blocks it although the button's own node is active.
TEST(UiButton, ClickCallsListenersOnlyWhenClickable) {
    struct Case {
        const char* name;
        bool interactable;
        bool enabled;
        bool parentActive;
        bool selfActive;
        bool clicked;
    };
    const Case cases[] = {
        {"clickable", true, true, true, true, true},
        {"not interactable", false, true, true, true, false},
        {"disabled", true, false, true, true, false},
        {"parent inactive", true, true, false, true, false},
        {"self inactive", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        Node root("Root");
        Node& node = root.AddChild("Button");
        Button& button = node.AddComponent<Button>();
        int calls = 0;
        button.AddClickListener([&] { ++calls; });
        button.SetInteractable(c.interactable);
        button.SetEnabled(c.enabled);
        root.SetActive(c.parentActive);
        node.SetActive(c.selfActive);
        EXPECT_EQ(button.Click(), c.clicked) << c.name;
        EXPECT_EQ(calls, c.clicked ? 1 : 0) << c.name;
    }
}

TEST(UiButton, ListenersAreRemovedByIdOrWithTheirOwner) {
    Node node("Button");
    Button& button = node.AddComponent<Button>();
    std::vector<std::string> calls;
    ListenerId first = button.AddClickListener([&] { calls.push_back("first"); });
    // This listener is tied to the Lifetime object instead of an id: destroying the object removes
    // it, so the second click reaches just the listener named last.
    auto owner = std::make_unique<Lifetime>();
    button.AddClickListener(*owner, [&] { calls.push_back("owned"); });
    button.AddClickListener([&] { calls.push_back("last"); });
    button.Click();
    button.RemoveClickListener(first);
    owner.reset();
    button.Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "owned", "last", "last"}));
    EXPECT_EQ(button.ClickListenerCount(), 1u);
}

TEST(UiButton, ListenerChangesDuringAClickApplyToTheNextClick) {
    Node node("Button");
    Button& button = node.AddComponent<Button>();
    std::vector<std::string> calls;
    // Captured by reference because the id is not known until the second listener is added, after
    // the lambda that uses it.
    ListenerId second = 0;
    button.AddClickListener([&] {
        calls.push_back("first");
        button.RemoveClickListener(second);
        button.AddClickListener([&] { calls.push_back("added"); });
    });
    second = button.AddClickListener([&] { calls.push_back("second"); });
    button.Click();
    button.Click();
    // Removal takes effect at once, even within the running click, while an addition waits for the
    // next one. Click one logs first, and second is already gone. Click two logs first and added;
    // the further copy that first adds during it does not run.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "added"}));
}

// Click must notice that its button has gone: it skips the remaining listeners without touching
// the button and still returns true, because the click was delivered.
TEST(UiButton, AListenerMayDestroyTheButtonsNode) {
    Node root("Root");
    Node& node = root.AddChild("Button");
    Button& button = node.AddComponent<Button>();
    int later = 0;
    button.AddClickListener([&] { node.Destroy(); });
    button.AddClickListener([&] { ++later; });
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(later, 0);
}

// A limit of -1 shows everything, and a limit beyond the end is harmless. Counting is by code
// point, not byte: two characters of "a你b" are 1 + 3 = 4 bytes of UTF-8, and the emoji is one
// character of 4 bytes.
TEST(UiText, VisibleCharactersCountCodePoints) {
    struct Case {
        std::string text;
        int visible;
        std::string shown;
    };
    const Case cases[] = {
        {"hello", -1, "hello"},  {"hello", 0, ""},   {"hello", 3, "hel"}, {"hello", 99, "hello"},
        {"你好世界", 2, "你好"}, {"a你b", 2, "a你"}, {"😀x", 1, "😀"},      {"", 3, ""},
    };
    for (const auto& c : cases) {
        Node node("Label");
        Text& text = node.AddComponent<Text>();
        text.SetValue(c.text);
        text.SetVisibleCharacters(c.visible);
        EXPECT_EQ(text.VisibleText(), c.shown) << c.text << " " << c.visible;
    }
    Node node("Label");
    Text& text = node.AddComponent<Text>();
    text.SetValue("你好ab");
    EXPECT_EQ(text.CharacterCount(), 4);
    // Any negative limit tested here is stored as -1, so callers can compare with that one value.
    text.SetVisibleCharacters(-7);
    EXPECT_EQ(text.VisibleCharacters(), -1);
}

TEST(UiImage, FillAmountIsClampedAndSpriteKeepsItsName) {
    Node node("Picture");
    Image& image = node.AddComponent<Image>();
    image.SetFillAmount(1.5f);
    EXPECT_EQ(image.FillAmount(), 1.0f);
    image.SetFillAmount(-1);
    EXPECT_EQ(image.FillAmount(), 0.0f);
    auto texture = std::make_shared<const Texture>(2, 2);
    image.SetSprite(texture, "star_on");
    EXPECT_EQ(image.Sprite(), texture);
    EXPECT_EQ(image.SpriteName(), "star_on");
}

// Three toggles, T0 to T2, share one group on the root and write each change to a common log. The
// pointers in toggles do not own anything: once a test destroys a node, its entry must not be used
// again.
struct UiToggleGroupFixture : ::testing::Test {
    UiToggleGroupFixture() {
        group = &root.AddComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            Toggle& t = root.AddChild("T" + std::to_string(i)).AddComponent<Toggle>();
            t.SetGroup(group);
            t.AddListener([this, i](bool on) {
                log.push_back("T" + std::to_string(i) + (on ? " on" : " off"));
            });
            toggles.push_back(&t);
        }
    }
    Node root{"Group"};
    ToggleGroup* group;
    std::vector<Toggle*> toggles;
    std::vector<std::string> log;
};

TEST_F(UiToggleGroupFixture, TurningOneOnTurnsTheOtherOff) {
    toggles[0]->SetIsOn(true);
    toggles[2]->SetIsOn(true);
    // The old toggle goes off and reports it before the new one reports on, so a listener never
    // hears of two being on.
    EXPECT_EQ(log, (std::vector<std::string>{"T0 on", "T0 off", "T2 on"}));
    EXPECT_EQ(group->ActiveToggle(), toggles[2]);
    EXPECT_FALSE(toggles[0]->IsOn());
}

TEST_F(UiToggleGroupFixture, TheLastOneOnStaysOnUnlessSwitchingOffIsAllowed) {
    toggles[1]->SetIsOn(true);
    // The click counts as handled and returns true, but the group keeps its last active toggle on,
    // so nothing is logged until switching off is allowed.
    EXPECT_TRUE(toggles[1]->Click());
    EXPECT_TRUE(toggles[1]->IsOn());
    group->allowSwitchOff = true;
    toggles[1]->Click();
    EXPECT_FALSE(toggles[1]->IsOn());
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(log, (std::vector<std::string>{"T1 on", "T1 off"}));
}

// The silent setter still obeys the group: turning T1 on turns T0 off, with no log entry for
// either. SetAllTogglesOff clears the last one as well, although allowSwitchOff is false and stays
// so.
TEST_F(UiToggleGroupFixture, WithoutNotifyChangesStateSilently) {
    toggles[0]->SetIsOnWithoutNotify(true);
    toggles[1]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(group->ActiveToggle(), toggles[1]);
    group->SetAllTogglesOff(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_FALSE(group->allowSwitchOff);
}

TEST_F(UiToggleGroupFixture, ADestroyedGroupOrMemberIsForgotten) {
    toggles[0]->SetIsOn(true);
    root.Find("T0")->Destroy();
    EXPECT_EQ(group->ActiveToggle(), nullptr);
    EXPECT_EQ(group->Toggles().size(), 2u);
    toggles[1]->SetIsOn(true);
    EXPECT_EQ(group->ActiveToggle(), toggles[1]);

    Node other("Other");
    Node& groupNode = other.AddChild("Group");
    ToggleGroup& doomed = groupNode.AddComponent<ToggleGroup>();
    Toggle& lone = other.AddChild("Lone").AddComponent<Toggle>();
    lone.SetGroup(&doomed);
    lone.SetIsOn(true);
    // The toggle outlives its group and must drop its pointer to it. With the group still there,
    // turning off the last active toggle would be refused.
    groupNode.Destroy();
    EXPECT_EQ(lone.Group(), nullptr);
    lone.SetIsOn(false);  // no group rule any more
    EXPECT_FALSE(lone.IsOn());
}

TEST_F(UiToggleGroupFixture, AListenerMayDestroyTheToggleBeingTurnedOn) {
    toggles[0]->SetIsOn(true);
    // This runs after the fixture's own listener, which is why "T0 off" is logged before T1 is
    // destroyed. T1's SetIsOn must then stop without reporting on, and the group is left with no
    // active toggle.
    toggles[0]->AddListener([this](bool on) {
        if (!on)
            root.Find("T1")->Destroy();
    });
    toggles[1]->SetIsOn(true);  // turns T0 off first, whose listener destroys T1
    EXPECT_EQ(log, (std::vector<std::string>{"T0 on", "T0 off"}));
    EXPECT_EQ(root.Find("T1"), nullptr);
    EXPECT_EQ(group->ActiveToggle(), nullptr);
}

// The loop over the members has to survive losing a member it has not reached yet, or the group
// that runs it. T1 and T2 start off, so T0's change is the single log entry in both cases.
TEST(UiToggleGroup, SetAllTogglesOffSurvivesListenersThatDestroyMembersOrTheGroup) {
    struct Case {
        const char* name;
        const char* doomed;  // destroyed by T0's listener when T0 turns off
    };
    const Case cases[] = {{"a later member", "T1"}, {"the group", "Group"}};
    for (const auto& c : cases) {
        Node root("Root");
        auto& group = root.AddChild("Group").AddComponent<ToggleGroup>();
        std::vector<std::string> log;
        for (int i = 0; i < 3; ++i) {
            Toggle& t = root.AddChild("T" + std::to_string(i)).AddComponent<Toggle>();
            t.SetGroup(&group);
            t.SetIsOnWithoutNotify(i == 0);
            t.AddListener([&log, &root, &c, i](bool on) {
                log.push_back("T" + std::to_string(i) + (on ? " on" : " off"));
                if (i == 0 && !on)
                    root.Find(c.doomed)->Destroy();
            });
        }
        group.SetAllTogglesOff();
        EXPECT_EQ(log, std::vector<std::string>{"T0 off"}) << c.name;
        EXPECT_EQ(root.Find(c.doomed), nullptr) << c.name;
    }
}

TEST(UiSlider, ValuesAreClampedAndChangesNotified) {
    Node node("Slider");
    Slider& slider = node.AddComponent<Slider>();
    std::vector<float> seen;
    slider.AddListener([&](float v) { seen.push_back(v); });
    slider.SetRange(10, 0);  // reversed: put in order
    EXPECT_EQ(slider.Min(), 0);
    EXPECT_EQ(slider.Max(), 10);
    struct Step {
        float set;
        bool notify;
        float value;
    };
    // The second 5 changes nothing and is not reported, 20 is clamped and reported as 10, and -3
    // becomes 0 silently. The listener therefore sees 5, 10 and 2.5, and the normalized value ends
    // at 2.5 / 10 = 0.25.
    const Step steps[] = {
        {5, true, 5}, {5, true, 5}, {20, true, 10}, {-3, false, 0}, {2.5f, true, 2.5f}};
    for (const auto& s : steps) {
        s.notify ? slider.SetValue(s.set) : slider.SetValueWithoutNotify(s.set);
        EXPECT_EQ(slider.Value(), s.value) << s.set;
    }
    EXPECT_EQ(seen, (std::vector<float>{5, 10, 2.5f}));
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.25f);
    // The current 2.5 lies below the new range, so it moves up to 3, and that counts as a change
    // to report.
    slider.SetRange(3, 4);
    EXPECT_EQ(slider.Value(), 3);
    EXPECT_EQ(seen.back(), 3);
}

TEST(UiInputField, ChangeAndEndEditListeners) {
    Node node("Input");
    InputField& input = node.AddComponent<InputField>();
    std::vector<std::string> log;
    input.AddChangeListener([&](const std::string& t) { log.push_back("change " + t); });
    input.AddEndEditListener([&](const std::string& t) { log.push_back("end " + t); });
    input.SetText("ab");
    input.SetText("ab");
    input.SetTextWithoutNotify("abc");
    // Ending the edit reports the current text, including "abc", which was set without a change
    // notice.
    input.EndEdit();
    input.characterLimit = 2;
    // The limit counts characters, not bytes: three characters are cut to two, although those two
    // take 6 bytes. Listeners receive the text after the cut.
    input.SetText("你好吗");
    EXPECT_EQ(input.Value(), "你好");
    EXPECT_EQ(log, (std::vector<std::string>{"change ab", "end abc", "change 你好"}));
}

TEST(UiScrollRect, PositionIsClampedAndMovesTheContent) {
    Node view("View");
    view.Transform().sizeDelta = {300, 400};
    ScrollRect& scroll = view.AddComponent<ScrollRect>();
    scroll.horizontal = true;
    Node& content = view.AddChild("Content");
    // Anchoring and pivoting at the top left makes the anchored position (0, 0) when the content's
    // top left corner meets the view's.
    content.Transform().anchorMin = content.Transform().anchorMax = {0, 1};
    content.Transform().pivot = {0, 1};
    content.Transform().sizeDelta = {500, 1400};
    scroll.SetContent(&content);
    std::vector<Vec2> seen;
    scroll.AddListener([&](Vec2 p) { seen.push_back(p); });

    EXPECT_EQ(scroll.NormalizedPosition(), (Vec2{0, 1}));
    EXPECT_EQ(content.Transform().anchoredPosition, (Vec2{0, 0}));
    // The content exceeds the view by 500 - 300 = 200 across and 1400 - 400 = 1000 down. Vertical
    // 1 is the top, so (0.5, 0.25) moves it by -0.5 * 200 = -100 and (1 - 0.25) * 1000 = 750.
    scroll.SetNormalizedPosition({0.5f, 0.25f});
    EXPECT_EQ(content.Transform().anchoredPosition, (Vec2{-100, 750}));
    // Clamped to (1, 0), the bottom right end, before the content moves and the listener is told.
    scroll.SetNormalizedPosition({2, -1});
    EXPECT_EQ(scroll.NormalizedPosition(), (Vec2{1, 0}));
    EXPECT_EQ(content.Transform().anchoredPosition, (Vec2{-200, 1000}));
    scroll.SetNormalizedPositionWithoutNotify({0, 1});
    EXPECT_EQ(seen, (std::vector<Vec2>{{0.5f, 0.25f}, {1, 0}}));
    content.Destroy();
    EXPECT_EQ(scroll.Content(), nullptr);
    scroll.SetVerticalPosition(0.5f);  // no content: only the position changes
    EXPECT_EQ(scroll.NormalizedPosition().y, 0.5f);
}

}  // namespace
}  // namespace engine::ui
