// Templates from the asset catalogue: LoadTemplate(address) is the catalogue's Load<PrefabAsset>.
// Each load holds one catalogue reference on the address, released by whoever owns the catalogue
// (Release or ReleaseAll). Errors are the catalogue's AssetError, naming the address.
// Main thread only; the catalogue is not owned and must outlive this source.
#pragma once

#include "engine/assets/AssetCatalogue.h"
#include "engine/ui/TemplateSource.h"

namespace engine::ui {

class CatalogueTemplateSource final : public TemplateSource {
  public:
    explicit CatalogueTemplateSource(AssetCatalogue& catalogue) : catalogue_(catalogue) {}

    Task<std::shared_ptr<const nlohmann::ordered_json>> LoadTemplate(std::string address) override;

  private:
    AssetCatalogue& catalogue_;
};

}  // namespace engine::ui
