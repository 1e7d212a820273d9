/*
 * Both setters end in Set, which cuts the text to the limit, stores it and then notifies if asked.
 */
#include "engine/ui/InputField.h"

namespace engine::ui {

namespace {

std::string CutToCodePoints(std::string text, int limit) {
    size_t bytes = 0;
    for (int count = 0; count < limit && bytes < text.size(); ++count) {
        auto lead = static_cast<unsigned char>(text[bytes]);
        // The lead byte gives the character's length: "aéb" with limit 2 steps to 1, then 3, and
        // keeps "aé".
        bytes += lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    }
    // A truncated last character can step past the end, where resize would add zero bytes.
    if (bytes < text.size())
        text.resize(bytes);
    return text;
}

}  // namespace

void InputField::Set(std::string text, bool notify) {
    if (characterLimit > 0)
        text = CutToCodePoints(std::move(text), characterLimit);
    // Compared after the cut: with limit 3, setting "abcd" over "abc" notifies nobody.
    if (text == text_)
        return;
    text_ = std::move(text);
    if (notify)
        onValueChanged_.Invoke(text_);
}

std::unique_ptr<Component> InputField::CloneFor(Node& owner, const NodeRemap&) const {
    auto copy = std::make_unique<InputField>(owner);
    CopyBaseTo(*copy);
    copy->text_ = text_;
    copy->characterLimit = characterLimit;
    copy->placeholder = placeholder;
    copy->interactable_ = interactable_;
    return copy;
}

}  // namespace engine::ui
