// Published by every preloading step; the loading panel moves its bar towards Progress (0 to 1).
#pragma once

namespace sprout {

struct LoadingPanelProgress {
    float Progress = 0;
};

}  // namespace sprout
