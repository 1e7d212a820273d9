// The three language toggles that both language screens share (ChineseToggle "zh" ZH,
// ChineseHKToggle "zh-HK" ZH_HK, EnglishToggle "en" EN). Every change a toggle reports, on or
// off, sets the localisation's language and GameLanguage to that toggle's; then the toggle of
// the current language is switched on without reporting. In one exclusive group the previous
// toggle reports its "off" first, so the language that results is the one switched on.
// Main thread only.
#pragma once

#include <array>
#include <functional>

#include "engine/core/Lifetime.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Toggle.h"
#include "src/architecture/GameLanguage.h"

namespace sprout {

class LanguageToggles {
  public:
    struct Entry {
        const char* child;
        const char* code;
        GameLanguage language;
    };
    static constexpr std::array<Entry, 3> kLanguages{{
        {"ChineseToggle", "zh", GameLanguage::ZH},
        {"ChineseHKToggle", "zh-HK", GameLanguage::ZH_HK},
        {"EnglishToggle", "en", GameLanguage::EN},
    }};

    // `toggles` in the order of kLanguages. `changed` (may be empty) runs after each change.
    void Bind(std::array<engine::ui::Toggle*, 3> toggles, engine::Lifetime& owner,
              std::function<void()> changed = {});
    // Switches on, without reporting, the toggle of the current GameLanguage.
    void UpdateLanguageToggle();

  private:
    std::array<engine::ui::Toggle*, 3> toggles_{};
};

}  // namespace sprout
