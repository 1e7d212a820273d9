// The shapes an Image is drawn as, computed apart from SDL so they can be checked on their own:
// the preserve-aspect fit, the nine slices of a bordered sprite, the part a horizontal or vertical
// fill keeps, and the triangle fan of a radial fill. Rectangles are screen pixels (y down);
// sources are in sprite pixels (y down).
#pragma once

#include <SDL2/SDL.h>

#include <span>

#include "engine/render/CanvasScaler.h"
#include "engine/ui/Image.h"

namespace engine::render {

struct ImageQuad {
    SDL_FRect source;  // sprite pixels
    ScreenRect dest;
};

// The largest rect of `aspect` (width / height) inside `rect`, centred.
ScreenRect FitAspect(const ScreenRect& rect, float aspect);

// Up to nine quads of a sliced sprite of `spriteSize`; `border` in sprite pixels, drawn at
// `pixelsPerUnit` screen pixels per sprite pixel (shrunk when the rect is smaller than the
// borders). Returns how many were written to `out`.
int SliceQuads(const ScreenRect& dest, SDL_FPoint spriteSize, const ui::SpriteBorder& border,
               SDL_FPoint pixelsPerUnit, std::span<ImageQuad, 9> out);

// The part of `quad` a Horizontal or Vertical fill of `amount` shows.
ImageQuad FillQuad(const ImageQuad& quad, ui::FillMethod method, int origin, float amount);

// A radial fill's outline as a fan around the centre (0.5, 0.5), in unit coordinates of the rect
// (x right, y down): out[0] is the centre, then the points along the edge in fill order. Returns
// the number of points (0 for an empty fill; at least 3 otherwise; at most 7).
int RadialFan(float amount, int origin, bool clockwise, std::span<SDL_FPoint, 7> out);

}  // namespace engine::render
