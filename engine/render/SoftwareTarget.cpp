/*
 * Pairs an in-memory ARGB8888 surface with an SDL software renderer that draws into it. Create
 * makes both or returns nullptr, and ReadPixels flushes the queued drawing and converts the
 * surface to RGBA row by row.
 */
#include "engine/render/SoftwareTarget.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/PixelFormat.h"

namespace engine::render {

std::unique_ptr<SoftwareTarget> SoftwareTarget::Create(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    SurfacePtr surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        log::Error("Headless render target {} × {}: no surface: {}", width, height, SDL_GetError());
        return nullptr;
    }
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        log::Error("Headless render target {} × {}: no software renderer: {}", width, height,
                   SDL_GetError());
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used. Moving the pointers leaves the
    // surface at its address, which the renderer refers to.
    return std::unique_ptr<SoftwareTarget>(
        new SoftwareTarget(std::move(surface), std::move(renderer)));
}

Texture SoftwareTarget::ReadPixels() const {
    // Drawing is queued: flush it into the surface before reading.
    SDL_RenderFlush(renderer_.get());
    Texture out(surface_->w, surface_->h);
    for (int y = 0; y < surface_->h; ++y) {
        // Rows are found by pitch, which may be larger than width × 4.
        const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) +
                          static_cast<size_t>(y) * surface_->pitch;
        CopyArgbToRgba(row, out.Pixel(0, y), surface_->w);
    }
    return out;
}

void SoftwareTarget::Present() {
    // There is no window to show; this runs the drawing still queued.
    SDL_RenderPresent(renderer_.get());
}

}  // namespace engine::render
