#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

// Bytes of the code point that starts with `lead`; 1 for a stray continuation byte.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}  // namespace

std::string_view Text::VisibleText() const {
    std::string_view all = text_;
    if (visibleCharacters_ < 0)
        return all;
    size_t bytes = 0;
    for (int shown = 0; shown < visibleCharacters_ && bytes < all.size(); ++shown)
        bytes += SequenceLength(static_cast<unsigned char>(all[bytes]));
    return all.substr(0, std::min(bytes, all.size()));
}

int Text::CharacterCount() const {
    int count = 0;
    for (size_t i = 0; i < text_.size(); ++count)
        i += SequenceLength(static_cast<unsigned char>(text_[i]));
    return count;
}

std::unique_ptr<Component> Text::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<Text>(owner);
    CopyBaseTo(*copy);
    copy->text_ = text_;
    copy->visibleCharacters_ = visibleCharacters_;
    copy->color = color;
    copy->fontSize = fontSize;
    copy->alignment = alignment;
    copy->raycastTarget = raycastTarget;
    return copy;
}

}  // namespace engine::ui
