// Localised texts: terms translated per language code ("zh", "zh-HK", "en"), loaded from JSON,
// and the current language as an Observable so that texts on screen can refresh when it changes.
//
// File layout: one JSON object whose members are terms; each term is an object from language
// code to text, e.g.
//   { "Home_Start": { "zh": "开始", "zh-HK": "開始", "en": "Start" },
//     "Home_Quit":  { "zh": "退出", "en": "Quit" } }
// Several files may be added; a later file's text for a term and language replaces an earlier
// one. Codes outside the supported languages are kept but never current.
//
// Errors (the engine layer's status style): AddTerms / LoadFile return false and log an error
// naming the source for a file that is missing, not JSON or not of the layout above; what was
// valid before the fault is kept. SetCurrentLanguage with an unsupported code logs an error and
// leaves the language unchanged. Translate of a missing term or language gives "".
//
// Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Observable.h"

namespace engine::ui {

class Localization {
  public:
    // The first supported language is current at the start.
    explicit Localization(std::vector<std::string> supportedLanguages = {"zh", "zh-HK", "en"});

    bool AddTerms(const nlohmann::ordered_json& terms, std::string_view sourceName);
    bool LoadFile(const std::filesystem::path& file);

    // In the current language.
    std::string Translate(std::string_view term) const;
    std::string Translate(std::string_view term, std::string_view language) const;
    bool HasTerm(std::string_view term) const;

    const std::string& CurrentLanguage() const { return language_.Get(); }
    bool SetCurrentLanguage(std::string_view code);
    const std::vector<std::string>& SupportedLanguages() const { return supported_; }
    // Subscribe for the current language now and every change after.
    Observable<std::string>& Language() { return language_; }

  private:
    std::vector<std::string> supported_;
    // term → language → text
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> terms_;
    Observable<std::string> language_;
};

}  // namespace engine::ui
