// A sprite drawn in its node's rect: the picture, its name (what tests and module code compare),
// the address it was loaded from when it came from a prefab, a tint with alpha, a fill amount
// (0..1, for bars and radial fills) with its method and origin, preserve-aspect, and nine-slice
// borders. Without a sprite the rect is filled with the tint. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Texture.h"
#include "engine/ui/Color.h"
#include "engine/ui/Component.h"

namespace engine::ui {

// How a fill amount below 1 cuts the image.
enum class FillMethod { Horizontal, Vertical, Radial360 };

// Edges of the sprite, in sprite pixels, that keep their size when the image is stretched
// (nine-slice frames and buttons); a sprite pixel is one canvas unit.
struct SpriteBorder {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;

    constexpr bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
    friend constexpr bool operator==(const SpriteBorder& a, const SpriteBorder& b) = default;
};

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
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    // Radial360 only: the direction the fill grows from its origin.
    bool fillClockwise = true;

    // Draws the sprite as large as fits its rect at the sprite's own aspect ratio, centred.
    bool preserveAspect = false;
    // Any border above 0 draws the image sliced (fill and preserve-aspect then do not apply).
    SpriteBorder border;

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;

  private:
    std::shared_ptr<const Texture> sprite_;
    std::string spriteName_;
    std::string spriteAddress_;
    float fillAmount_ = 1;
};

}  // namespace engine::ui
