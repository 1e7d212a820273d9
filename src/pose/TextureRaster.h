// Plain CPU drawing onto an RGBA texture for debug pictures: thick lines, filled squares and a
// darkened rectangle, all clipped to a pixel rectangle that is itself clipped to the texture, so
// nothing is written outside it whatever the coordinates (non-finite ones draw nothing).
//
// Coordinates are pixels, top-down; pixel (i, j) covers [i, i + 1) x [j, j + 1) and is painted
// when its centre (i + 0.5, j + 0.5) lies in the shape.
#pragma once

#include <cstdint>

#include "engine/core/Texture.h"
#include "src/pose/Vector2.h"

namespace sprout::raster {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(Colour, Colour) = default;
};

// [x, x + width) x [y, y + height) in pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The part of `rect` inside the texture (possibly empty).
PixelRect ClipToTexture(const engine::Texture& texture, PixelRect rect);

// Pixels within width / 2 of the segment a-b (round ends); width is at least one pixel.
void DrawLine(engine::Texture& texture, PixelRect clip, Vector2 a, Vector2 b, float width,
              Colour colour);

// The square of side `side` (at least one pixel) centred on `centre`, half-open on each axis.
void FillSquare(engine::Texture& texture, PixelRect clip, Vector2 centre, float side,
                Colour colour);

// Mixes every pixel of `rect` with `colour` by the colour's alpha (a backdrop).
void Shade(engine::Texture& texture, PixelRect rect, Colour colour);

}  // namespace sprout::raster
