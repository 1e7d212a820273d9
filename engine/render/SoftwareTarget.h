// The headless target: SDL's software renderer drawing into an in-memory surface of a fixed size.
// Needs no video subsystem, no X server and no GPU; tests and the runner's headless screenshots
// draw here with the same code as the window. The surface is ARGB8888, the format SDL's software
// blitters are fastest at.
// Main thread only. Errors: Create returns nullptr and logs when SDL cannot make the surface or
// the renderer.
#pragma once

#include <memory>

#include "engine/render/RenderTarget.h"
#include "engine/render/SdlPointers.h"

namespace engine::render {

class SoftwareTarget final : public RenderTarget {
  public:
    // A size below 1 × 1 is taken as 1 × 1.
    static std::unique_ptr<SoftwareTarget> Create(int width, int height);

    SDL_Renderer* Renderer() const override { return renderer_.get(); }
    SDL_Point OutputSize() const override { return {surface_->w, surface_->h}; }
    Texture ReadPixels() const override;
    void Present() override;

    SDL_Surface* Surface() const { return surface_.get(); }

  private:
    SoftwareTarget(SurfacePtr surface, RendererPtr renderer)
        : surface_(std::move(surface)), renderer_(std::move(renderer)) {}

    SurfacePtr surface_;  // first: the renderer draws into it and goes before it
    RendererPtr renderer_;
};

}  // namespace engine::render
