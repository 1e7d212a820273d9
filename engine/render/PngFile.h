// Writes a picture as a PNG file (libpng), for screenshots and contact sheets. Compressed for
// speed rather than size: tests write hundreds of screens.
// Errors: returns false and logs the path and libpng's reason.
#pragma once

#include <filesystem>

#include "engine/core/Texture.h"

namespace engine::render {

bool SavePng(const Texture& picture, const std::filesystem::path& file);

}  // namespace engine::render
