/*
 * Finds nodes by path and passes input to their components, refusing what a user could not do. The
 * input operations look the path up again on each call and check in a fixed order: the node
 * exists, it is active, it has the component, and the component accepts input. The first check
 * that fails throws, so the message names the outermost cause. Reads need only the node and its
 * component, so they also work on hidden nodes.
 */
#include "engine/ui/UiDriver.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

namespace {

// The action is worded to follow "cannot": Fail("click", "Menu/Play", "the button is not
// interactable") gives: UiDriver: cannot click "Menu/Play": the button is not interactable. Since
// it does not return, callers can use their pointer right after the null check.
[[noreturn]] void Fail(std::string_view action, std::string_view path, std::string_view why) {
    throw UiDriverError("UiDriver: cannot " + std::string(action) + " \"" + std::string(path) +
                        "\": " + std::string(why));
}

}  // namespace

Node& UiDriver::Require(std::string_view path) const {
    Node* node = root_.Find(path);
    if (!node)
        Fail("find", path, "no node at this path under \"" + root_.Name() + "\"");
    return *node;
}

template <class T>
T& UiDriver::RequireComponent(std::string_view path, const char* typeName) const {
    // Require throws first, so a wrong path is reported as a missing node and not as a missing
    // component.
    T* component = Require(path).GetComponent<T>();
    if (!component)
        Fail("use", path, std::string("the node has no ") + typeName);
    return *component;
}

Node& UiDriver::RequireActive(std::string_view path, const char* action) const {
    Node& node = Require(path);
    if (!node.ActiveInHierarchy())
        Fail(action, path, "it is not active in the hierarchy");
    return node;
}

void UiDriver::Click(std::string_view path) {
    RequireActive(path, "click");
    auto& button = RequireComponent<Button>(path, "Button");
    if (!button.Interactable() || !button.Enabled())
        Fail("click", path, "the button is not interactable");
    button.Click();
}

void UiDriver::Type(std::string_view path, std::string text, bool endEdit) {
    RequireActive(path, "type into");
    auto& input = RequireComponent<InputField>(path, "InputField");
    if (!input.CanEdit())
        Fail("type into", path, "the input field is not interactable");
    // The text goes in before the edit ends, so the edit ends with the new text in place.
    input.SetText(std::move(text));
    if (endEdit)
        input.EndEdit();
}

void UiDriver::Flip(std::string_view path) {
    RequireActive(path, "flip");
    auto& toggle = RequireComponent<Toggle>(path, "Toggle");
    if (!toggle.CanClick())
        Fail("flip", path, "the toggle is not interactable");
    toggle.Click();
}

void UiDriver::SetToggle(std::string_view path, bool on) {
    auto& toggle = RequireComponent<Toggle>(path, "Toggle");
    // No tap is needed here, so neither the active check nor the interactable check is made: a
    // hidden toggle already in the wanted state passes.
    if (toggle.IsOn() == on)
        return;
    Flip(path);
    if (toggle.IsOn() != on)
        Fail("switch off", path, "it is the last toggle on in its group");
}

void UiDriver::MoveSlider(std::string_view path, float value) {
    RequireActive(path, "move");
    auto& slider = RequireComponent<Slider>(path, "Slider");
    if (!slider.CanDrag())
        Fail("move", path, "the slider is not interactable");
    slider.SetValue(value);
}

void UiDriver::Scroll(std::string_view path, Vec2 normalizedPosition) {
    RequireActive(path, "scroll");
    auto& scroll = RequireComponent<ScrollRect>(path, "ScrollRect");
    if (!scroll.CanScroll())
        Fail("scroll", path, "the scroll rect is disabled");
    scroll.SetNormalizedPosition(normalizedPosition);
}

std::string UiDriver::ReadText(std::string_view path) const {
    return std::string(RequireComponent<Text>(path, "Text").VisibleText());
}

bool UiDriver::IsActive(std::string_view path) const {
    Node* node = root_.Find(path);
    return node && node->ActiveInHierarchy();
}

std::string UiDriver::ReadSprite(std::string_view path) const {
    return RequireComponent<Image>(path, "Image").SpriteName();
}

}  // namespace engine::ui
