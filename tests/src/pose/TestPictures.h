// Test helper: the real photographs and the pose models from the build's assets tree
// (SPROUT_PICTURES_DIR / SPROUT_MODELS_DIR in the environment point elsewhere), decoded by
// tools/picturefile into RGBA8, rows top to bottom.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Texture.h"

namespace sprout::testing {

std::filesystem::path PicturesDir();
std::filesystem::path ModelsDir();

// The decoded picture, or none when the file is absent; throws when it cannot be decoded.
std::optional<engine::Texture> LoadPicture(const std::string& name);

// The part [x, x + w) x [y, y + h) of a picture.
engine::Texture Crop(const engine::Texture& picture, int x, int y, int w, int h);

}  // namespace sprout::testing
