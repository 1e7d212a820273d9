// Test helper: the pose models. They live in the build's assets tree (the CMake-provided
// SPROUT_TEST_MODELS_DIR); SPROUT_MODELS_DIR in the environment points elsewhere. Tests skip when
// a file is absent.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tflite::testing {

inline std::filesystem::path ModelsDir() {
    if (const char* dir = std::getenv("SPROUT_MODELS_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    return SPROUT_TEST_MODELS_DIR;
}

// The bytes of `<name>.tflite`, or nullopt when it is not there.
inline std::optional<std::vector<std::uint8_t>> LoadModel(const std::string& name) {
    std::ifstream file(ModelsDir() / (name + ".tflite"), std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

}  // namespace tflite::testing

#define SPROUT_LOAD_MODEL_OR_SKIP(var, name)                                              \
    auto var##Loaded = ::tflite::testing::LoadModel(name);                                \
    if (!var##Loaded)                                                                     \
        GTEST_SKIP() << name << ".tflite not found in " << ::tflite::testing::ModelsDir() \
                     << " (SPROUT_MODELS_DIR)";                                           \
    std::vector<std::uint8_t>& var = *var##Loaded
