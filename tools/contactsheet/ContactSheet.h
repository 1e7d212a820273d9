// One PNG showing many screenshots at once: each picture fitted into a grid cell with its caption
// (by default its file name) under it, so a person can look over every screen together.
// Needs IMG_Init and TTF_Init. Errors are logged and returned as false; nothing is written then.
#pragma once

#include <string>
#include <vector>

#include "tools/contactsheet/CaptionFont.h"

namespace sprout::contactsheet {

struct SheetOptions {
    std::vector<std::string> inputs;
    // Caption per input, in order; inputs past the end of the list show their file name.
    std::vector<std::string> captions;
    int columns = 0;  // 0: a near-square grid
    int width = 1920;
    std::string font = CaptionFont::kDefaultPath;
};

bool WriteContactSheet(const SheetOptions& options, const std::string& output);

}  // namespace sprout::contactsheet
