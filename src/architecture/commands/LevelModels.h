// The six level models as one group: loaded together at start and reloaded together whenever
// their saved data is erased, so the list is written once.
#pragma once

namespace sprout {

class OrrinArchitecture;

// GetStorage of the level models 1_1 to 1_6, in that order.
void ReloadLevelModels(OrrinArchitecture& architecture);

}  // namespace sprout
