#include "engine/ui/CatalogueTemplateSource.h"

namespace engine::ui {

Task<std::shared_ptr<const nlohmann::ordered_json>> CatalogueTemplateSource::LoadTemplate(
    std::string address) {
    std::shared_ptr<const PrefabAsset> prefab = co_await catalogue_.Load<PrefabAsset>(address);
    // Shares ownership with the asset: the document lives as long as anyone holds it.
    co_return std::shared_ptr<const nlohmann::ordered_json>(prefab, &prefab->document);
}

}  // namespace engine::ui
