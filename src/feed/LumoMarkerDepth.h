// The depth of a 3D pose marker. The UI tree lays nodes out in the plane (anchoredPosition), so
// the third coordinate of a 3D keypoint is kept on the marker itself, for a renderer that draws
// the markers in space.
#pragma once

#include "engine/ui/Component.h"

namespace sprout {

class LumoMarkerDepth final : public engine::ui::Component {
  public:
    using Component::Component;
    float z = 0;
};

}  // namespace sprout
