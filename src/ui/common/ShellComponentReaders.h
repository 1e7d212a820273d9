// Prefab types of the module's small UI components, for the panel manager's instantiator:
//   "ProgressParticle" (no fields), "ProgressTimeZoom" (no fields), "CircularMovement" (no
//   fields), "FollowTarget" (`target`: path from the template's root), "ClickFx" (`burst`: 12,
//   `seconds`: 0.8),
//   "UIMainPanelLevelButton" (no fields).
#pragma once

#include "engine/ui/PrefabInstantiator.h"

namespace sprout {

void RegisterShellComponentReaders(engine::ui::PrefabInstantiator& instantiator);

}  // namespace sprout
