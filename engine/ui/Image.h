// A sprite drawn in its node's rect: the picture, its name (what tests and module code compare),
// the address it was loaded from when it came from a prefab, a tint with alpha and a fill
// amount (0..1, for bars and radial fills). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Texture.h"
#include "engine/ui/Color.h"
#include "engine/ui/Component.h"

namespace engine::ui {

class Image final : public Component {
  public:
    using Component::Component;

    void SetSprite(std::shared_ptr<const Texture> sprite, std::string name) {
        sprite_ = std::move(sprite);
        spriteName_ = std::move(name);
    }
    const std::shared_ptr<const Texture>& Sprite() const { return sprite_; }
    const std::string& SpriteName() const { return spriteName_; }

    // Empty unless set by a prefab; a sprite source resolves it into Sprite().
    const std::string& SpriteAddress() const { return spriteAddress_; }
    void SetSpriteAddress(std::string address) { spriteAddress_ = std::move(address); }

    Color color;
    // Whether a pointer over it hits its node (PointerInput); off for decoration.
    bool raycastTarget = true;

    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    std::shared_ptr<const Texture> sprite_;
    std::string spriteName_;
    std::string spriteAddress_;
    float fillAmount_ = 1;
};

}  // namespace engine::ui
