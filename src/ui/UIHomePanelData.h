// The home panel's record: it carries nothing.
#pragma once

#include "engine/ui/PanelData.h"

namespace sprout {

struct UIHomePanelData : engine::ui::PanelData {};

}  // namespace sprout
