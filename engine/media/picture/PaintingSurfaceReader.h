// The prefab reader of "PaintingSurface" components (docs/prefab-format.md):
//   {"type": "PaintingSurface", "width": 1024, "height": 768, "brushWidth": 12,
//    "brushColor": [0, 0, 0], "clearColor": [1, 1, 1, 0], "inputEnabled": true, "enabled": true}
// width and height (canvas pixels, 1..8192) are required; the rest default to the component's own
// defaults. An unknown field or a value of the wrong type or range throws std::invalid_argument,
// which the instantiator reports as a PrefabError at the component.
#pragma once

#include "engine/ui/PrefabInstantiator.h"

namespace engine::media {

void RegisterPaintingSurfaceReader(ui::PrefabInstantiator& instantiator);

}  // namespace engine::media
