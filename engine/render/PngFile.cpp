#include "engine/render/PngFile.h"

#include <SDL2/SDL_image.h>

#include "engine/core/Log.h"
#include "engine/render/SdlPointers.h"

namespace engine::render {

bool SavePng(const Texture& picture, const std::filesystem::path& file) {
    if (picture.Empty() ||
        picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4) {
        log::Error("PNG {} not written: the picture has no pixels", file.string());
        return false;
    }
    // A view of the pixels, not a copy: SDL_image only reads them.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
        picture.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface || IMG_SavePNG(surface.get(), file.string().c_str()) != 0) {
        log::Error("PNG {} not written: {}", file.string(), SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine::render
