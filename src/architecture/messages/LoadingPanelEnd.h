// Published by the loading panel when its displayed bar reaches 1; the preloading panel goes on.
#pragma once

namespace sprout {

struct LoadingPanelEnd {};

}  // namespace sprout
