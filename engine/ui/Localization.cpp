/*
 * Terms are checked entry by entry and merged into a nested map, term to language to text, which
 * the lookups only read. LoadFile parses a file and hands the JSON to AddTerms, so both ways in
 * share the same checks. Translate without a language asks for the current one, which
 * SetCurrentLanguage takes from the supported list.
 */
#include "engine/ui/Localization.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine::ui {

// language_ reads supported_, not the moved-from parameter, so supported_ must stay declared
// first. An empty list starts with an empty language.
Localization::Localization(std::vector<std::string> supportedLanguages)
    : supported_(std::move(supportedLanguages)),
      language_(supported_.empty() ? std::string() : supported_.front()) {}

bool Localization::AddTerms(const nlohmann::ordered_json& terms, std::string_view sourceName) {
    if (!terms.is_object()) {
        log::Error("Localisation {}: expected an object of terms", sourceName);
        return false;
    }
    for (auto term = terms.begin(); term != terms.end(); ++term) {
        if (!term->is_object()) {
            log::Error("Localisation {}: term {} is not an object of language → text", sourceName,
                       term.key());
            return false;
        }
        for (auto text = term->begin(); text != term->end(); ++text) {
            if (!text->is_string()) {
                log::Error("Localisation {}: term {} language {} is not a text", sourceName,
                           term.key(), text.key());
                return false;
            }
            // Stored as soon as it is checked, so entries ahead of a fault stay. A term with no
            // languages never gets here and HasTerm stays false for it.
            terms_[term.key()][text.key()] = text->get<std::string>();
        }
    }
    return true;
}

bool Localization::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::Error("Localisation file {} cannot be read", file.string());
        return false;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The false turns exceptions off: bad JSON comes back as a discarded value.
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        log::Error("Localisation file {} is not valid JSON", file.string());
        return false;
    }
    return AddTerms(parsed, file.string());
}

std::string Localization::Translate(std::string_view term) const {
    return Translate(term, language_.Get());
}

std::string Localization::Translate(std::string_view term, std::string_view language) const {
    auto t = terms_.find(term);
    if (t == terms_.end())
        return {};
    auto text = t->second.find(language);
    return text == t->second.end() ? std::string() : text->second;
}

bool Localization::HasTerm(std::string_view term) const {
    return terms_.find(term) != terms_.end();
}

bool Localization::SetCurrentLanguage(std::string_view code) {
    // The match is exact: with "zh-HK" supported, "zh-hk" is refused.
    if (std::find(supported_.begin(), supported_.end(), code) == supported_.end()) {
        log::Error("Unknown language {}; staying with {}", code, language_.Get());
        return false;
    }
    language_.Set(std::string(code));
    return true;
}

}  // namespace engine::ui
