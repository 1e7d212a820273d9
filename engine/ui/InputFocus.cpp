/*
 * Routes committed text and edit keys to the focused field. Each edit builds a new string from the
 * text around the caret and passes it to Replace, which stores it through SetText, so the field's
 * change listeners run. The node is looked up through a handle on every call, because it may have
 * been destroyed in between.
 */
#include "engine/ui/InputFocus.h"

#include "engine/ui/InputField.h"
#include "engine/ui/Node.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {

namespace {

// Testing single bytes is enough, since every byte of a multi-byte UTF-8 character is 0x80 or
// above.
bool IsControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

size_t InputFocus::Caret() const {
    Node* node = Focused();
    const InputField* field = node ? node->GetComponent<InputField>() : nullptr;
    // Text set from elsewhere does not update caret_, so the offset is corrected on each read;
    // edits start from here, not from caret_.
    return field ? utf8::Floor(field->Value(), caret_) : 0;
}

void InputFocus::Focus(Node* node) {
    Node* old = focused_.Get();
    if (old == node)
        return;
    focused_ = node ? node->Handle() : NodeHandle();
    const InputField* field = node ? node->GetComponent<InputField>() : nullptr;
    caret_ = field ? field->Value().size() : 0;
    composition_.clear();
    // The new focus, caret and empty composition are already in place, so an end-edit listener
    // that queries this object sees the new state.
    if (old)
        old->GetComponent<InputField>()->EndEdit();
    onFocusChanged_.Invoke(focused_.Get());
}

void InputFocus::Replace(std::string text, size_t caret) {
    // Set before SetText, whose listeners may read the caret or move the focus. Callers have
    // already checked that a field is focused.
    caret_ = caret;
    focused_.Get()->GetComponent<InputField>()->SetText(std::move(text));
}

void InputFocus::CommitText(std::string_view utf8) {
    composition_.clear();
    Node* node = Focused();
    auto* field = node ? node->GetComponent<InputField>() : nullptr;
    if (!field || !field->CanEdit())
        return;
    std::string insert;
    insert.reserve(utf8.size());
    for (char c : utf8) {
        if (!IsControl(c))
            insert.push_back(c);
    }
    const std::string& text = field->Value();
    if (field->characterLimit > 0) {
        size_t limit = static_cast<size_t>(field->characterLimit);
        size_t used = utf8::Count(text);
        // With limit 5 and "abc" present, "xyz" is cut to "xy". A text already at or over the
        // limit is tested first, as the unsigned subtraction would wrap.
        insert.resize(used >= limit ? 0 : utf8::PrefixBytes(insert, limit - used));
    }
    if (insert.empty())
        return;
    size_t caret = Caret();
    std::string edited = text.substr(0, caret) + insert + text.substr(caret);
    Replace(std::move(edited), caret + insert.size());
}

void InputFocus::Compose(std::string_view utf8) {
    if (Focused())
        composition_.assign(utf8);
}

void InputFocus::Key(EditKey key) {
    Node* node = Focused();
    auto* field = node ? node->GetComponent<InputField>() : nullptr;
    if (!field || !composition_.empty())
        return;
    // Handled before the CanEdit check, so Enter still leaves a field that has become read-only.
    if (key == EditKey::Enter) {
        Focus(nullptr);
        return;
    }
    if (!field->CanEdit())
        return;
    const std::string& text = field->Value();
    size_t caret = Caret();
    switch (key) {
        case EditKey::Backspace:
            // In "aéb" with the caret at 3, the previous boundary is 1, leaving "ab" with the
            // caret at 1.
            if (size_t from = utf8::Previous(text, caret); from < caret)
                Replace(text.substr(0, from) + text.substr(caret), from);
            break;
        case EditKey::Delete:
            if (size_t to = utf8::Next(text, caret); to > caret)
                Replace(text.substr(0, caret) + text.substr(to), caret);
            break;
        case EditKey::Left:
            caret_ = utf8::Previous(text, caret);
            break;
        case EditKey::Right:
            caret_ = utf8::Next(text, caret);
            break;
        case EditKey::Home:
            caret_ = 0;
            break;
        case EditKey::End:
            caret_ = text.size();
            break;
        // Already handled above; listed so that the switch names every key.
        case EditKey::Enter:
            break;
    }
}

}  // namespace engine::ui
