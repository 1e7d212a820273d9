// Owned SDL surfaces and the box-filtered resize the contact sheet shrinks screenshots with
// (SDL's own scalers sample too few source pixels when shrinking six times, so text shimmers).
#pragma once

#include <SDL2/SDL_surface.h>

#include <memory>

namespace sprout::contactsheet {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A copy of an SDL_PIXELFORMAT_RGBA32 surface at `width` × `height`: each output pixel is the
// alpha-weighted mean of the source pixels under it (the nearest one when enlarging). Null when
// the surface cannot be made.
Surface Resample(SDL_Surface& rgba, int width, int height);

}  // namespace sprout::contactsheet
