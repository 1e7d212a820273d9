// The input field being edited: which one, its caret and the IME's composition in progress.
// PointerInput owns one and moves the focus on clicks; the keyboard side (committed text, edit
// keys) lands here.
//
// The caret is a byte offset into the field's text, always on a code-point boundary (moved back
// onto one when the text changed under it). A composition is kept apart for drawing; only text
// the IME commits enters the field, and edit keys are ignored while a composition is open (the
// IME owns them then). Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/ui/ListenerList.h"
#include "engine/ui/NodeHandle.h"

namespace engine::ui {

class Node;

enum class EditKey { Backspace, Delete, Left, Right, Home, End, Enter };

class InputFocus {
  public:
    // The node of the field being edited, or nullptr (also once it has been destroyed).
    Node* Focused() const { return focused_.Get(); }
    // 0 without focus.
    size_t Caret() const;
    const std::string& Composition() const { return composition_; }

    // Focuses `node` (a node with an InputField, or nullptr) with the caret at the end; the
    // field that had the focus gets EndEdit first, then the focus listeners are called.
    void Focus(Node* node);
    // Inserted at the caret, cut to the field's characterLimit (code points); control
    // characters are dropped. Ignored without an editable focused field.
    void CommitText(std::string_view utf8);
    // Empty when the IME closed its composition.
    void Compose(std::string_view utf8);
    // Enter ends the edit (Focus(nullptr)); the others edit or move the caret.
    void Key(EditKey key);

    ListenerId AddFocusListener(std::function<void(Node*)> listener) {
        return onFocusChanged_.Add(std::move(listener));
    }
    void RemoveFocusListener(ListenerId id) { onFocusChanged_.Remove(id); }

  private:
    void Replace(std::string text, size_t caret);

    NodeHandle focused_;
    size_t caret_ = 0;
    std::string composition_;
    ListenerList<Node*> onFocusChanged_;
};

}  // namespace engine::ui
