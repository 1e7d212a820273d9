// What the pose stages need to build their interpreters: the folder that relative model paths are
// taken under (the app's read-only asset folder), the interpreter factory and its options.
// Passed by the owner of the pipeline; nothing here is process-wide.
#pragma once

#include <filesystem>

#include "src/pose/PoseInterpreter.h"
#include "src/pose/PoseInterpreterOptions.h"

namespace sprout {

struct PoseRuntime {
    std::filesystem::path modelFolder;
    PoseInterpreterFactory createInterpreter;
    PoseInterpreterOptions interpreterOptions;
};

}  // namespace sprout
