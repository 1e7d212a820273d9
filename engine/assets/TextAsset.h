// A text file as loaded by the catalogue: UTF-8 text with a leading byte-order mark removed.
// The bytes are not validated as UTF-8. Decode runs on any thread and does not throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextAsset {
    static constexpr std::string_view kKindName = "TextAsset";

    std::string address;
    std::string name;  // last address segment without extension
    std::string text;

    static TextAsset Decode(const std::string& address, std::vector<std::uint8_t> bytes);
};

}  // namespace engine
