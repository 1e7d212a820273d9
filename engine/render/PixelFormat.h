// Pixel conversions between the engine's RGBA bytes and SDL's ARGB8888 (on a little-endian
// machine its bytes are B, G, R, A): the software renderer blits ARGB8888 several times faster
// than RGBA, so headless textures are stored in it.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

namespace engine::render {

static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "ARGB8888 byte order assumed little-endian");

// Swaps red and blue; the same step turns RGBA into ARGB8888 and back. Returns whether every
// pixel had alpha 255.
inline bool SwapRedBlue(const std::uint8_t* from, std::uint8_t* to, size_t pixels) {
    std::uint8_t allAlpha = 0xFF;
    for (size_t i = 0; i < pixels; ++i, from += 4, to += 4) {
        const std::uint8_t r = from[0];
        to[0] = from[2];
        to[1] = from[1];
        to[2] = r;
        to[3] = from[3];
        allAlpha &= from[3];
    }
    return allAlpha == 0xFF;
}

inline void CopyArgbToRgba(const std::uint8_t* argb, std::uint8_t* rgba, size_t pixels) {
    SwapRedBlue(argb, rgba, pixels);
}

}  // namespace engine::render
