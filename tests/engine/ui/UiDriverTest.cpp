/*
 * Drives a small screen through calls that name nodes by path, and checks the effects and the
 * error messages. The listeners of the widgets append to one shared log, so a single comparison
 * covers which events fired and in what order. Reading calls are checked against values set in the
 * fixture, and failing calls against the full text of the UiDriverError they throw.
 */
#include "engine/ui/UiDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {
namespace {

// Screen
//   Ok (Button)   Off (Button, not interactable)   Hidden (inactive) / Inner (Button)
//   Name (InputField)   Music, Sound (Toggles in Screen's group)   Volume (Slider)
//   List (ScrollRect)   Title (Text)   Icon (Image)
struct UiDriverFixture : ::testing::Test {
    // The listeners capture this and write to log, which is declared last but already exists when
    // the constructor body runs.
    UiDriverFixture() {
        screen.AddChild("Ok").AddComponent<Button>().AddClickListener(
            [this] { log.push_back("ok"); });
        screen.AddChild("Off").AddComponent<Button>().SetInteractable(false);
        Node& hidden = screen.AddChild("Hidden");
        // Only the parent is switched off, so Inner is inactive through the hierarchy and not by
        // its own setting.
        hidden.SetActive(false);
        hidden.AddChild("Inner").AddComponent<Button>();
        InputField& name = screen.AddChild("Name").AddComponent<InputField>();
        name.AddChangeListener([this](const std::string& t) { log.push_back("change " + t); });
        name.AddEndEditListener([this](const std::string& t) { log.push_back("end " + t); });
        auto& group = screen.AddComponent<ToggleGroup>();
        for (const char* toggleName : {"Music", "Sound"}) {
            Toggle& toggle = screen.AddChild(toggleName).AddComponent<Toggle>();
            toggle.SetGroup(&group);
            // toggleName is captured as a pointer. It stays valid after the loop because it points
            // to a string literal.
            toggle.AddListener([this, toggleName](bool on) {
                log.push_back(std::string(toggleName) + (on ? " on" : " off"));
            });
        }
        Slider& volume = screen.AddChild("Volume").AddComponent<Slider>();
        volume.SetRange(0, 10);
        // The cast drops any fraction, so the slider values used in the tests should be whole
        // numbers to be told apart.
        volume.AddListener([this](float v) { log.push_back("volume " + std::to_string(int(v))); });
        screen.AddChild("List").AddComponent<ScrollRect>().AddListener(
            [this](Vec2 p) { log.push_back("scroll " + std::to_string(int(p.y * 100))); });
        Text& title = screen.AddChild("Title").AddComponent<Text>();
        title.SetValue("你好小朋友");
        // Only two of the five characters are shown, so ReadText has to return the visible part
        // and not the whole value.
        title.SetVisibleCharacters(2);
        screen.AddChild("Icon").AddComponent<Image>().SetSprite(nullptr, "star_on");
    }
    Node screen{"Screen"};
    // Bound to the screen, which therefore has to be declared first.
    UiDriver driver{screen};
    std::vector<std::string> log;
};

TEST_F(UiDriverFixture, OperatesAndReadsByPath) {
    driver.Click("Ok");
    driver.Type("Name", "Lin");
    driver.SetToggle("Music", true);
    // Sound goes on, and the group switches Music off. The log has "Music off" before "Sound on".
    driver.Flip("Sound");
    driver.SetToggle("Sound", true);  // already on: no tap
    driver.MoveSlider("Volume", 7);
    driver.Scroll("List", {0, 0.25f});
    // Type reports one change with the whole text and then the end of editing, not a change for
    // each character.
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "change Lin", "end Lin", "Music on", "Music off",
                                             "Sound on", "volume 7", "scroll 25"}));
    EXPECT_EQ(driver.ReadText("Title"), "你好");
    EXPECT_EQ(driver.ReadSprite("Icon"), "star_on");
    EXPECT_TRUE(driver.IsActive("Ok"));
    EXPECT_FALSE(driver.IsActive("Hidden/Inner"));
    // A path without a node gives false here, while Click on such a path throws.
    EXPECT_FALSE(driver.IsActive("Nowhere"));
    // Exists looks at the tree alone, so a node under an inactive parent still counts.
    EXPECT_TRUE(driver.Exists("Hidden/Inner"));
}

TEST_F(UiDriverFixture, FailuresNameThePathAndTheReason) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string message;
    };
    // The cases run in order on one screen, so a state left by one is seen by the next. Both
    // toggles are still off when the last case begins.
    const Case cases[] = {
        {"missing", [&] { driver.Click("Nope/Ok"); },
         R"(cannot find "Nope/Ok": no node at this path under "Screen")"},
        {"inactive", [&] { driver.Click("Hidden/Inner"); },
         R"(cannot click "Hidden/Inner": it is not active in the hierarchy)"},
        {"not interactable", [&] { driver.Click("Off"); },
         R"(cannot click "Off": the button is not interactable)"},
        {"no button", [&] { driver.Click("Title"); },
         R"(cannot use "Title": the node has no Button)"},
        {"no text", [&] { driver.ReadText("Icon"); }, R"(cannot use "Icon": the node has no Text)"},
        {"no input", [&] { driver.Type("Ok", "x"); },
         R"(cannot use "Ok": the node has no InputField)"},
        {"last toggle on",
         [&] {
             // Makes Music the only toggle that is on, so that switching it off in the next call
             // is what the group refuses.
             driver.SetToggle("Music", true);
             driver.SetToggle("Music", false);
         },
         R"(cannot switch off "Music": it is the last toggle on in its group)"},
    };
    for (const auto& c : cases) {
        try {
            c.act();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const UiDriverError& e) {
            // The table leaves out the "UiDriver: " prefix that each message carries. The whole
            // text is compared, so a change of wording breaks the case.
            EXPECT_EQ(std::string(e.what()), "UiDriver: " + c.message) << c.what;
        }
    }
}

}  // namespace
}  // namespace engine::ui
