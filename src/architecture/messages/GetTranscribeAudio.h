// One recognised speech text, published by the recording controller.
#pragma once

#include <string>

namespace sprout {

struct GetTranscribeAudio {
    std::string Text;
};

}  // namespace sprout
