/*
 * Maps a language to its resource name, loads that text through the platform's assets and decodes
 * it into a list of word records.
 */
#include "src/config/Level_1_3_Topics_Json.h"

#include "engine/assets/AssetCatalogue.h"
#include "src/architecture/Platform.h"

namespace sprout {

std::string_view Level_1_3_Topics_Json::ResourceName(GameLanguage language) {
    switch (language) {
        case GameLanguage::ZH_HK:
            return "word/tw";
        case GameLanguage::EN:
            return "word/en";
        case GameLanguage::ZH:
            break;
    }
    return "word/zh";
}

std::vector<Level_1_3_Topics_Json> Level_1_3_Topics_Json::ParseList(std::string_view text) {
    RecordJson::Json json;
    try {
        json = RecordJson::Json::parse(text);
    } catch (const RecordJson::Json::parse_error& e) {
        // Rethrown as RecordJsonError, so a caller catches one type whether the syntax is broken
        // or the array has the wrong shape.
        throw RecordJsonError(std::string("invalid JSON: ") + e.what());
    }
    std::vector<Level_1_3_Topics_Json> list;
    // Works only on valid JSON, since a syntax error has already left the function.
    RecordJson::Read(json, list, "");
    return list;
}

std::vector<Level_1_3_Topics_Json> Level_1_3_Topics_Json::LoadList(GameLanguage language) {
    return ParseList(Platform::Current().Assets().LoadResourceText(ResourceName(language)));
}

}  // namespace sprout
