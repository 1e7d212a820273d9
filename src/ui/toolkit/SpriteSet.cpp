/*
 * Pairs a list of wanted addresses with the sprites a batch brings: Insert lists them, Fill
 * attaches what loaded, and Find reads the result.
 */
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

void SpriteSet::Insert(const std::string& address) {
    // The map starts each address at null and tells whether it is new; a repeat changes neither
    // the order nor a picture already attached.
    if (sprites_.emplace(address, nullptr).second)
        order_.push_back(address);
}

void SpriteSet::Fill(const engine::BatchHandle<engine::Sprite>& batch) {
    for (auto& sprite : batch.Assets()) {
        // A sprite whose address was not inserted beforehand is dropped.
        if (auto it = sprites_.find(sprite->address); it != sprites_.end())
            it->second = sprite;
    }
}

std::shared_ptr<const engine::Sprite> SpriteSet::Find(const std::string& address) const {
    auto it = sprites_.find(address);
    return it == sprites_.end() ? nullptr : it->second;
}

void SpriteSet::Clear() {
    order_.clear();
    sprites_.clear();
}

bool SpriteSet::Show(engine::ui::Image& image,
                     const std::shared_ptr<const engine::Sprite>& sprite) {
    if (!sprite)
        return false;
    // The image shares ownership of the whole sprite through its texture.
    image.SetSprite(std::shared_ptr<const engine::Texture>(sprite, &sprite->texture), sprite->name);
    image.SetSpriteAddress(sprite->address);
    return true;
}

}  // namespace sprout
