// Writes a picture as a PNG file (SDL2_image), for screenshots.
// Errors: returns false and logs the path and SDL's reason.
#pragma once

#include <filesystem>

#include "engine/core/Texture.h"

namespace engine::render {

bool SavePng(const Texture& picture, const std::filesystem::path& file);

}  // namespace engine::render
