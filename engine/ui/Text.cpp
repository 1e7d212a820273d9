/*
 * Counts and cuts UTF-8 text by stepping from one lead byte to the next. Nothing is cached, so
 * each call walks the text again.
 */
#include "engine/ui/Text.h"

#include "engine/ui/Utf8.h"

namespace engine::ui {

std::string_view Text::VisibleText() const {
    std::string_view all = text_;
    if (visibleCharacters_ < 0)
        return all;
    // In "a中b" two visible characters take 1 + 3 = 4 bytes.
    size_t bytes = 0;
    for (int shown = 0; shown < visibleCharacters_ && bytes < all.size(); ++shown)
        bytes += utf8::SequenceLength(static_cast<unsigned char>(all[bytes]));
    // A sequence cut short at the end can step past the text, hence the min. The view points into
    // text_, so it must not outlive a SetValue.
    return all.substr(0, std::min(bytes, all.size()));
}

int Text::CharacterCount() const {
    int count = 0;
    for (size_t i = 0; i < text_.size(); ++count)
        i += utf8::SequenceLength(static_cast<unsigned char>(text_[i]));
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
