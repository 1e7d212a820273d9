/*
 * Gives the pose tests real model files on disk and a factory that answers with scripted
 * interpreters. The constructor writes a one-word text into each file, and the factory chooses the
 * fake by the bytes it is handed. The factory captures this, so the object must outlive any use of
 * the runtime.
 */
#include "tests/src/pose/FakePoseInterpreter.h"

#include <unistd.h>
#include <fstream>
#include <random>

namespace sprout::testing {

FakePoseRuntime::FakePoseRuntime() {
    const char* base = std::getenv("SPROUT_TEST_TMP");
    folder =
        std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
        ("pose-fake-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / detectorPath) << "detector";
    std::ofstream(folder / landmarkPath) << "landmark";
}

FakePoseRuntime::~FakePoseRuntime() {
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

PoseRuntime FakePoseRuntime::Runtime() {
    PoseRuntime runtime;
    runtime.modelFolder = folder;
    runtime.createInterpreter =
        [this](std::vector<std::uint8_t> bytes,
               const PoseInterpreterOptions& options) -> std::unique_ptr<PoseInterpreter> {
        optionsSeen.push_back(options);
        const std::string model(bytes.begin(), bytes.end());
        std::unique_ptr<FakePoseInterpreter> fake =
            model == "detector" ? MakeFakeDetector() : MakeFakeLandmark();
        if (prepare)
            prepare(model, *fake);
        (model == "detector" ? detector : landmark) = fake.get();
        return fake;
    };
    return runtime;
}

}  // namespace sprout::testing
