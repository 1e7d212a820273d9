// A small UI tree for the pointer input tests, laid out in canvas units (bottom-left origin):
//
//   Back (full-canvas Image, no handler)
//   A (Button 100,100 400×200) with Label (Text) inside; B (Button 300,100 400×200) over A
//   List (ScrollRect 1000,100 400×400, vertical) > Content (400×1200, top-left pivot) >
//     Item (Button, the top row, visible) and Hidden (Button, a row below the viewport)
//   Volume (Slider 0..10, 100,500 500×50)
//   Toggles (ToggleGroup) > T1, T2, T3 (100×100 at x = 100, 250, 400; y = 700)
//   Name (InputField 1000,700 400×80, limit 4)
//   Paint (PointerHandler 1500,100 300×300) > Dot (Image)
//
// Every click, value change, edit and pointer-handler call is appended to `log`.
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Node.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine::ui {

class RecordingHandler final : public Component, public PointerHandler {
  public:
    RecordingHandler(Node& owner, std::vector<std::string>& log) : Component(owner), log_(log) {}
    void OnPointerDown(Vec2 p) override { log_.push_back(fmt::format("down {} {}", p.x, p.y)); }
    void OnPointerDrag(Vec2 p) override { log_.push_back(fmt::format("drag {} {}", p.x, p.y)); }
    void OnPointerUp(Vec2 p) override { log_.push_back(fmt::format("up {} {}", p.x, p.y)); }

  private:
    std::vector<std::string>& log_;
};

// A child placed by its bottom-left corner inside its parent's rect, with an Image.
inline Node& Box(Node& parent, std::string name, Rect r) {
    Node& node = parent.AddChild(std::move(name));
    RectTransform& t = node.Transform();
    t.anchorMin = t.anchorMax = t.pivot = {0, 0};
    t.anchoredPosition = {r.x, r.y};
    t.sizeDelta = {r.width, r.height};
    node.AddComponent<Image>();
    return node;
}

struct PointerScene {
    PointerScene() {
        root.Transform() = RectTransform::Stretch();
        Box(root, "Back", {0, 0, 1920, 1080});
        AddButton(root, "A", {100, 100, 400, 200});
        Node& label = root.Find("A")->AddChild("Label");
        label.Transform() = RectTransform::Stretch();
        label.AddComponent<Text>().SetValue("A");
        AddButton(root, "B", {300, 100, 400, 200});

        Node& list = Box(root, "List", {1000, 100, 400, 400});
        Node& content = list.AddChild("Content");
        RectTransform& t = content.Transform();
        t.anchorMin = t.anchorMax = t.pivot = {0, 1};
        t.sizeDelta = {400, 1200};
        AddButton(content, "Item", {0, 1100, 400, 100});
        AddButton(content, "Hidden", {0, 700, 400, 100});
        auto& scroll = list.AddComponent<ScrollRect>();
        scroll.SetContent(&content);
        scroll.AddListener(
            [this](Vec2 p) { log.push_back(fmt::format("scroll {:.4g} {:.4g}", p.x, p.y)); });

        auto& slider = Box(root, "Volume", {100, 500, 500, 50}).AddComponent<Slider>();
        slider.SetRange(0, 10);
        slider.AddListener([this](float v) { log.push_back(fmt::format("volume {:.4g}", v)); });

        Node& toggles = root.AddChild("Toggles");
        toggles.Transform() = RectTransform::Stretch();
        auto& group = toggles.AddComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            std::string name = "T" + std::to_string(i + 1);
            auto& toggle =
                Box(toggles, name, {100.0f + 150 * i, 700, 100, 100}).AddComponent<Toggle>();
            toggle.SetGroup(&group);
            toggle.AddListener(
                [this, name](bool on) { log.push_back(name + (on ? " on" : " off")); });
        }
        group.Toggles().front()->SetIsOnWithoutNotify(true);

        auto& field = Box(root, "Name", {1000, 700, 400, 80}).AddComponent<InputField>();
        field.characterLimit = 4;
        field.AddChangeListener([this](const std::string& s) { log.push_back("text " + s); });
        field.AddEndEditListener([this](const std::string& s) { log.push_back("end " + s); });

        Node& paint = Box(root, "Paint", {1500, 100, 300, 300});
        paint.AddComponent<RecordingHandler>(log);
        Box(paint, "Dot", {100, 100, 50, 50});
    }

    Node& AddButton(Node& parent, const std::string& name, Rect rect) {
        Node& node = Box(parent, name, rect);
        node.AddComponent<Button>().AddClickListener(
            [this, name] { log.push_back("click " + name); });
        return node;
    }
    Node& At(std::string_view path) { return *root.Find(path); }
    template <class T>
    T& Get(std::string_view path) {
        return *At(path).GetComponent<T>();
    }

    Node root{"Root"};
    std::vector<std::string> log;
    PointerInput input{root};
};

inline PointerEvent Down(float x, float y) {
    return {PointerEvent::Type::Down, {x, y}, {}};
}
inline PointerEvent Move(float x, float y) {
    return {PointerEvent::Type::Move, {x, y}, {}};
}
inline PointerEvent Up(float x, float y) {
    return {PointerEvent::Type::Up, {x, y}, {}};
}
inline PointerEvent Cancel() {
    return {PointerEvent::Type::Cancel, {}, {}};
}
inline PointerEvent Wheel(float x, float y, Vec2 notches) {
    return {PointerEvent::Type::Wheel, {x, y}, notches};
}

}  // namespace engine::ui
