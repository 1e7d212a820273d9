/*
 * Copies the bytes into a string and drops a leading UTF-8 mark; an empty file gives empty text.
 */
#include "engine/assets/TextAsset.h"

#include "engine/assets/AssetFiles.h"

namespace engine {

TextAsset TextAsset::Decode(const std::string& address, std::vector<std::uint8_t> bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return TextAsset{address, AssetName(address), std::move(text)};
}

}  // namespace engine
