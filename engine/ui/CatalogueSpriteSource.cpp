/*
 * Loads a sprite and returns its texture through an aliasing pointer, which keeps the whole Sprite
 * alive.
 */
#include "engine/ui/CatalogueSpriteSource.h"

namespace engine::ui {

Task<std::shared_ptr<const Texture>> CatalogueSpriteSource::LoadSprite(std::string address) {
    std::shared_ptr<const Sprite> sprite = co_await catalogue_.Load<Sprite>(address);
    co_return std::shared_ptr<const Texture>(sprite, &sprite->texture);
}

}  // namespace engine::ui
