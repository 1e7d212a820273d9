// A prefab template: a JSON document (member order kept) that the UI layer instantiates. The
// catalogue only parses it. Decode runs on any thread; malformed JSON throws AssetError naming
// the address and the parser's reason.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PrefabAsset {
    static constexpr std::string_view kKindName = "PrefabAsset";

    std::string address;
    std::string name;  // last address segment without extension
    nlohmann::ordered_json document;

    static PrefabAsset Decode(const std::string& address, std::vector<std::uint8_t> bytes);
};

}  // namespace engine
