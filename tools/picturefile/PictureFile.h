// Pictures on disk as engine textures: JPEG (libturbojpeg) and PNG (libpng) in, PNG out. Decoded
// pictures are RGBA8, rows top to bottom, as the engine keeps every picture. Shared by the tools
// and the pose tests' photographs.
#pragma once

#include <filesystem>

#include "engine/core/Texture.h"

namespace sprout::pictures {

// The picture in `path`, told apart by its leading bytes (not its name). Throws
// std::runtime_error naming the file when it cannot be read or is neither JPEG nor PNG.
engine::Texture ReadPicture(const std::filesystem::path& path);

// Writes `texture` as an 8-bit RGBA PNG. Throws std::runtime_error when the texture is empty or
// the file cannot be written.
void WritePng(const engine::Texture& texture, const std::filesystem::path& path);

}  // namespace sprout::pictures
