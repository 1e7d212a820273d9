/*
 * Finds the test assets and hands out decoded pictures or pieces of them, with directories from
 * the environment taking precedence over those set at build time.
 */
#include "tests/src/pose/TestPictures.h"

#include <algorithm>
#include <cstdlib>

#include "tools/picturefile/PictureFile.h"

namespace sprout::testing {

namespace {

std::filesystem::path FromEnvironment(const char* variable, const char* fallback) {
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv(variable); dir != nullptr && *dir != '\0')
        return dir;
    return fallback;
}

}  // namespace

std::filesystem::path PicturesDir() {
    return FromEnvironment("SPROUT_PICTURES_DIR", SPROUT_TEST_PICTURES_DIR);
}

std::filesystem::path ModelsDir() {
    return FromEnvironment("SPROUT_MODELS_DIR", SPROUT_TEST_MODELS_DIR);
}

std::optional<engine::Texture> LoadPicture(const std::string& name) {
    const std::filesystem::path path = PicturesDir() / name;
    // Checked before decoding, so a missing file gives none while a damaged one still throws.
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return pictures::ReadPicture(path);
}

engine::Texture Crop(const engine::Texture& picture, int x, int y, int w, int h) {
    engine::Texture part(w, h);
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* from = picture.Pixel(x, y + row);
        // Four bytes per pixel; the rectangle must lie inside the picture.
        std::copy(from, from + w * 4, part.Pixel(0, row));
    }
    return part;
}

}  // namespace sprout::testing
