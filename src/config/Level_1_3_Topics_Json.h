// The description of one vocabulary word that the language-model scorer compares an answer with.
// The built-in text resources "word/zh", "word/tw" and "word/en" (for ZH, ZH_HK, EN) each hold a
// JSON array of them, one per word in the order of that language's Words. JSON members in
// declaration order.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/architecture/GameLanguage.h"
#include "src/architecture/RecordJson.h"

namespace sprout {

struct Level_1_3_Topics_Json {
    std::string name;
    std::string definition;
    std::vector<std::string> keyfeature;
    std::vector<std::string> relatedkeywords;
    std::vector<std::string> exactphrase;
    std::vector<std::string> exactsentence;

    bool operator==(const Level_1_3_Topics_Json&) const = default;

    static constexpr auto Fields() {
        return std::tuple{
            RecordField("name", &Level_1_3_Topics_Json::name),
            RecordField("definition", &Level_1_3_Topics_Json::definition),
            RecordField("keyfeature", &Level_1_3_Topics_Json::keyfeature),
            RecordField("relatedkeywords", &Level_1_3_Topics_Json::relatedkeywords),
            RecordField("exactphrase", &Level_1_3_Topics_Json::exactphrase),
            RecordField("exactsentence", &Level_1_3_Topics_Json::exactsentence),
        };
    }

    // "word/zh", "word/tw" or "word/en"; "word/zh" for a value outside the enumeration.
    static std::string_view ResourceName(GameLanguage language);

    // The records of a resource text; throws RecordJsonError when it is not a JSON array of them.
    static std::vector<Level_1_3_Topics_Json> ParseList(std::string_view text);

    // Reads the language's resource through Platform::Current().Assets() (at once, on the main
    // thread). Throws engine::AssetError when the resource is missing, RecordJsonError when it is
    // malformed.
    static std::vector<Level_1_3_Topics_Json> LoadList(GameLanguage language);
};

}  // namespace sprout
