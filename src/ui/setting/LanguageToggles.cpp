/*
 * Keeps three toggles, the localisation and GameConfig::GameLanguage on the same language.
 */
#include "src/ui/setting/LanguageToggles.h"

#include "engine/ui/Localization.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"

namespace sprout {

void LanguageToggles::Bind(std::array<engine::ui::Toggle*, 3> toggles, engine::Lifetime& owner,
                           std::function<void()> changed) {
    toggles_ = toggles;
    UpdateLanguageToggle();
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        const Entry entry = kLanguages[i];
        toggles_[i]->AddListener(owner, [this, entry, changed](bool) {
            // Both language settings are written before changed runs, so the callback already
            // works in the new language.
            Platform::Current().Localization().SetCurrentLanguage(entry.code);
            GameConfig::GameLanguage = entry.language;
            // If the current toggle is tapped off, its own report sets the same language again and
            // this switches it back on.
            UpdateLanguageToggle();
            if (changed)
                changed();
        });
    }
}

void LanguageToggles::UpdateLanguageToggle() {
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        if (kLanguages[i].language == GameConfig::GameLanguage && toggles_[i])
            toggles_[i]->SetIsOnWithoutNotify(true);
    }
}

}  // namespace sprout
