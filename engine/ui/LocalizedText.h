// Keeps its node's Text in the current language: the text shows the translation of `term` now
// and again whenever the language changes, for as long as the node lives. The panel manager adds
// one to every template text whose value is a known term, so templates are written with term keys
// ("开始") and show "開始" or "Start" as the language asks. A term with no text in the current
// language shows the term itself.
//
// Code that sets such a text by hand should change the term (SetTerm) instead; a value set
// directly stays until the next language change. Main thread only.
#pragma once

#include <string>

#include "engine/ui/Component.h"
#include "engine/ui/Localization.h"

namespace engine::ui {

class LocalizedText final : public Component {
  public:
    // The localisation must outlive the node.
    LocalizedText(Node& owner, Localization& localization, std::string term);

    const std::string& Term() const { return term_; }
    void SetTerm(std::string term);

  private:
    void Apply();

    Localization& localization_;
    std::string term_;
};

}  // namespace engine::ui
