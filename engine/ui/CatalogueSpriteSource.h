// Sprites from the asset catalogue: LoadSprite(address) is the catalogue's Load<Sprite> (PNG).
// Each load holds one catalogue reference on the address, released by whoever owns the catalogue
// (Release or ReleaseAll). Errors are the catalogue's AssetError, naming the address.
// Main thread only; the catalogue is not owned and must outlive this source.
#pragma once

#include "engine/assets/AssetCatalogue.h"
#include "engine/ui/SpriteSource.h"

namespace engine::ui {

class CatalogueSpriteSource final : public SpriteSource {
  public:
    explicit CatalogueSpriteSource(AssetCatalogue& catalogue) : catalogue_(catalogue) {}

    Task<std::shared_ptr<const Texture>> LoadSprite(std::string address) override;

  private:
    AssetCatalogue& catalogue_;
};

}  // namespace engine::ui
