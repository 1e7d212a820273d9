// A level step that a guide waits for has been reached.
#pragma once

#include <string>

namespace sprout {

struct GuideSetWait {
    std::string WaitId;
};

}  // namespace sprout
