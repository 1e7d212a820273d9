// Where the renderer draws: an SDL renderer with an output of some size, and a way to read the
// drawn pixels back (screenshots, tests). SoftwareTarget draws into memory (headless: no X server,
// no GPU); WindowTarget into a window.
// Main thread only. Errors: ReadPixels gives an empty texture and logs when it cannot read.
#pragma once

#include <SDL2/SDL.h>

#include "engine/core/Texture.h"

namespace engine::render {

class RenderTarget {
  public:
    virtual ~RenderTarget() = default;

    // Owned by the target; valid as long as it lives.
    virtual SDL_Renderer* Renderer() const = 0;
    // Pixels drawn into (a high-DPI window has more pixels than window units).
    virtual SDL_Point OutputSize() const = 0;
    // What has been drawn since the last Present, as RGBA, rows top to bottom.
    virtual Texture ReadPixels() const = 0;
    // Shows the frame (a window) and starts the next one.
    virtual void Present() = 0;
};

}  // namespace engine::render
