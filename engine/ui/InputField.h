// An editable text. SetText notifies the change listeners when the text changes; EndEdit tells
// the end-edit listeners that the user has finished (pressed enter or left the field).
// A character limit above 0 cuts longer texts (in UTF-8 code points). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Component.h"
#include "engine/ui/ListenerList.h"

namespace engine::ui {

class InputField final : public Component {
  public:
    using Component::Component;

    const std::string& Value() const { return text_; }
    void SetText(std::string text) { Set(std::move(text), true); }
    void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }
    void EndEdit() { onEndEdit_.Invoke(text_); }

    int characterLimit = 0;
    std::string placeholder;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    bool CanEdit() const { return interactable_ && IsActiveAndEnabled(); }

    ListenerId AddChangeListener(std::function<void(const std::string&)> listener) {
        return onValueChanged_.Add(std::move(listener));
    }
    ListenerId AddEndEditListener(std::function<void(const std::string&)> listener) {
        return onEndEdit_.Add(std::move(listener));
    }
    void RemoveChangeListener(ListenerId id) { onValueChanged_.Remove(id); }
    void RemoveEndEditListener(ListenerId id) { onEndEdit_.Remove(id); }

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    void Set(std::string text, bool notify);

    std::string text_;
    bool interactable_ = true;
    ListenerList<std::string> onValueChanged_;
    ListenerList<std::string> onEndEdit_;
};

}  // namespace engine::ui
