// A level control that a guide step points at was clicked.
#pragma once

#include <string>

namespace sprout {

struct GuideSetClicked {
    std::string WaitId;
};

}  // namespace sprout
