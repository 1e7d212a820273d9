#include "engine/assets/PrefabAsset.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetFiles.h"

namespace engine {

PrefabAsset PrefabAsset::Decode(const std::string& address, std::vector<std::uint8_t> bytes) {
    try {
        // The parser skips a UTF-8 byte-order mark itself.
        return PrefabAsset{address, AssetName(address), nlohmann::ordered_json::parse(bytes)};
    } catch (const nlohmann::json::exception& e) {
        throw AssetError(address, std::string("not a JSON prefab: ") + e.what());
    }
}

}  // namespace engine
