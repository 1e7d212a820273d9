#include "engine/ui/LocalizedText.h"

#include "engine/ui/Node.h"
#include "engine/ui/Text.h"

namespace engine::ui {

LocalizedText::LocalizedText(Node& owner, Localization& localization, std::string term)
    : Component(owner), localization_(localization), term_(std::move(term)) {
    // Delivers the current language at once, then every change while the node lives.
    localization_.Language().Subscribe(owner.Life(), [this](const std::string&) { Apply(); });
}

void LocalizedText::SetTerm(std::string term) {
    term_ = std::move(term);
    Apply();
}

void LocalizedText::Apply() {
    auto* text = Owner().GetComponent<Text>();
    if (!text)
        return;
    std::string translated = localization_.Translate(term_);
    text->SetValue(translated.empty() ? term_ : std::move(translated));
}

}  // namespace engine::ui
