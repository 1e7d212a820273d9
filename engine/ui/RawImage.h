// A texture drawn in its node's rect as it is (camera frames, video, painting surfaces), with a
// tint. Main thread only.
#pragma once

#include <memory>

#include "engine/core/Texture.h"
#include "engine/ui/Color.h"
#include "engine/ui/Component.h"

namespace engine::ui {

class RawImage final : public Component {
  public:
    using Component::Component;

    std::shared_ptr<const Texture> texture;
    Color color;
    // Whether a pointer over it hits its node (PointerInput); off for decoration.
    bool raycastTarget = true;

    std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const override;
};

}  // namespace engine::ui
