/*
 * Wraps raw file bytes as an asset, moving the buffer instead of copying it.
 */
#include "engine/assets/BytesAsset.h"

#include "engine/assets/AssetFiles.h"

namespace engine {

BytesAsset BytesAsset::Decode(const std::string& address, std::vector<std::uint8_t> bytes) {
    return BytesAsset{address, AssetName(address), std::move(bytes)};
}

}  // namespace engine
