/*
 * Ties the cache's working life to the catalogue by closing it explicitly, since a strong
 * reference held elsewhere could outlive the catalogue; resource texts bypass the cache.
 */
#include "engine/assets/AssetCatalogue.h"

#include "engine/assets/AssetFiles.h"

namespace engine {

AssetCatalogue::AssetCatalogue(std::filesystem::path root, FrameLoop& loop)
    : cache_(std::make_shared<AssetCache>(std::move(root), loop)) {}

AssetCatalogue::~AssetCatalogue() {
    cache_->Close();
}

std::string AssetCatalogue::LoadResourceText(std::string_view name) const {
    std::string address(name);
    std::filesystem::path path = ResolveResource(Root(), name);
    return TextAsset::Decode(address, ReadAssetBytes(address, path)).text;
}

}  // namespace engine
