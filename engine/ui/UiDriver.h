// Operates a UI tree the way a child would, by node path from a root, for tests: click a button,
// type into an input field, flip a toggle, move a slider, scroll a scroll rect; and reads what a
// node shows (text, active flag, sprite name).
//
// Errors: every operation throws UiDriverError naming the path and the reason (no node there,
// not active in the hierarchy, not interactable, no such component), so a test fails with a
// message that says what was wrong on screen. Reads of a missing node throw alike.
//
// Main thread only. Library engine_ui_testing.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/ui/Node.h"
#include "engine/ui/Vec2.h"

namespace engine::ui {

class UiDriverError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class UiDriver {
  public:
    // The root is not owned and must outlive the driver.
    explicit UiDriver(Node& root) : root_(root) {}

    void Click(std::string_view path);
    // Replaces the text (change listeners see it) and, with `endEdit`, ends the edit.
    void Type(std::string_view path, std::string text, bool endEdit = true);
    // Clicks the toggle, as a tap does.
    void Flip(std::string_view path);
    // Sets the toggle to `on` with a tap when it differs; fails when the tap did not take
    // (the last toggle on in a group).
    void SetToggle(std::string_view path, bool on);
    void MoveSlider(std::string_view path, float value);
    void Scroll(std::string_view path, Vec2 normalizedPosition);

    // The visible part of the node's Text.
    std::string ReadText(std::string_view path) const;
    // Whether the node is active in the hierarchy; false for no node at `path`.
    bool IsActive(std::string_view path) const;
    bool Exists(std::string_view path) const { return root_.Find(path) != nullptr; }
    // The sprite name of the node's Image.
    std::string ReadSprite(std::string_view path) const;

    // The node at `path`, or UiDriverError.
    Node& Require(std::string_view path) const;

  private:
    template <class T>
    T& RequireComponent(std::string_view path, const char* typeName) const;
    Node& RequireActive(std::string_view path, const char* action) const;

    Node& root_;
};

}  // namespace engine::ui
