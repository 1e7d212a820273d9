/*
 * Resizes an RGBA surface by averaging the block of source pixels that lies under each output
 * pixel. Span cuts each axis into integer ranges, and the rows and columns of those ranges bound
 * the block that PixelAt then reads through the source's pitch. Colour is weighted by alpha, so
 * fully transparent pixels add nothing to the colour of an edge. The source stays locked for the
 * whole loop, and the caller owns the surface returned.
 */
#include "tools/contactsheet/Resample.h"

#include <algorithm>
#include <cstdint>

namespace sprout::contactsheet {

namespace {

const std::uint8_t* PixelAt(const SDL_Surface& s, int x, int y) {
    return static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * 4;
}

// The source span [first, last) under output cell `i` of `count` over `size` source pixels.
void Span(int i, int count, int size, int& first, int& last) {
    // The product is taken in 64 bits so that a large index times a large size cannot overflow
    // int. Both ends round down, so when shrinking each span starts where the one before it ended:
    // 10 source pixels over 4 cells give [0,2), [2,5), [5,7) and [7,10).
    first = static_cast<int>(static_cast<long long>(i) * size / count);
    // At least one pixel per span, or enlarging would give empty spans and a division by zero in
    // Resample. With 2 source pixels over 4 cells, the cells read pixels 0, 0, 1 and 1.
    last = std::max(first + 1, static_cast<int>(static_cast<long long>(i + 1) * size / count));
}

}  // namespace

Surface Resample(SDL_Surface& rgba, int width, int height) {
    Surface out(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!out)
        return out;
    // SDL guarantees the pixels of an RLE-encoded surface only between lock and unlock. The output
    // was just created without RLE, so its pixels can be written directly.
    SDL_LockSurface(&rgba);
    for (int y = 0; y < height; ++y) {
        int y0 = 0;
        int y1 = 0;
        Span(y, height, rgba.h, y0, y1);
        auto* row = static_cast<std::uint8_t*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < width; ++x) {
            int x0 = 0;
            int x1 = 0;
            Span(x, width, rgba.w, x0, x1);
            // One colour term can reach 255 * 255 = 65025, so a 32-bit sum could overflow after
            // about 66,000 source pixels.
            std::uint64_t sum[3] = {0, 0, 0};
            std::uint64_t alpha = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = PixelAt(rgba, sx, sy);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += std::uint64_t{p[c]} * p[3];
                    alpha += p[3];
                }
            }
            auto cells = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
            std::uint8_t* q = row + x * 4;
            // Dividing by the summed alpha undoes the weighting, and adding half the divisor
            // rounds to nearest. An opaque pixel of value 200 beside a transparent one gives
            // (51000 + 127) / 255 = 200, not a darkened 100. A block with no alpha at all becomes
            // transparent black, which also avoids dividing by zero.
            for (int c = 0; c < 3; ++c)
                q[c] = alpha ? static_cast<std::uint8_t>((sum[c] + alpha / 2) / alpha) : 0;
            // Alpha is a plain mean over the block: one opaque and one transparent pixel give (255
            // + 1) / 2 = 128.
            q[3] = static_cast<std::uint8_t>((alpha + cells / 2) / cells);
        }
    }
    SDL_UnlockSurface(&rgba);
    return out;
}

}  // namespace sprout::contactsheet
