// A label: UTF-8 text, how many characters of it show (-1 = all; counted in code points, so a
// typewriter effect reveals one Chinese character at a time), colour, font size and alignment in
// its rect (the renderer wraps lines at the rect's width).
// Main thread only. Malformed UTF-8 is counted byte by byte rather than rejected.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/Color.h"
#include "engine/ui/Component.h"

namespace engine::ui {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextAlignment {
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;

    friend constexpr bool operator==(const TextAlignment& a, const TextAlignment& b) = default;
};

class Text final : public Component {
  public:
    using Component::Component;

    const std::string& Value() const { return text_; }
    void SetValue(std::string text) { text_ = std::move(text); }

    int VisibleCharacters() const { return visibleCharacters_; }
    void SetVisibleCharacters(int count) { visibleCharacters_ = count < 0 ? -1 : count; }
    // The part that shows: the first VisibleCharacters() code points, or all.
    std::string_view VisibleText() const;
    // Code points in the whole text.
    int CharacterCount() const;

    Color color;
    float fontSize = 36;
    TextAlignment alignment;
    // Whether a pointer over it hits its node (PointerInput); off for decoration.
    bool raycastTarget = true;

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    std::string text_;
    int visibleCharacters_ = -1;
};

}  // namespace engine::ui
