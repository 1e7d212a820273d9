/*
 * Draws by visiting candidate pixels and testing their centres. Each public drawing function first
 * narrows its rectangle with ClipToTexture, and lines and squares then turn their bounds into
 * index spans with CentresIn, so the pixel loops need no bounds checks of their own. Lines and
 * squares overwrite pixels, while Shade blends into them.
 */
#include "src/pose/TextureRaster.h"

#include <algorithm>
#include <cmath>

namespace sprout::raster {

namespace {

// Pixel indices [first, last) whose centres lie in [from, to), limited to [lo, hi).
struct Span {
    int first = 0, last = 0;
};

// Pixel i has its centre at i + 0.5, hence the ceil(x - 0.5): from 1.2 to 3.5 gives [1, 3), and
// pixel 3 is left out because its centre sits on the open end. Callers must pass finite bounds.
Span CentresIn(float from, float to, int lo, int hi) {
    // Clamped in float first: far-away coordinates must not overflow the int conversion.
    const float a =
        std::clamp(std::ceil(from - 0.5f), static_cast<float>(lo), static_cast<float>(hi));
    const float b =
        std::clamp(std::ceil(to - 0.5f), static_cast<float>(lo), static_cast<float>(hi));
    return {static_cast<int>(a), static_cast<int>(b)};
}

bool Finite(Vector2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Stores the colour's alpha as it is, without blending; x and y must already be inside the
// texture.
void Put(engine::Texture& texture, int x, int y, Colour colour) {
    std::uint8_t* pixel = texture.Pixel(x, y);
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
    pixel[3] = colour.a;
}

// Projects p onto the segment and clamps t to its ends, which is what rounds the line's caps. A
// zero-length segment keeps t at 0, so the line becomes a dot around a.
float SquaredDistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float length2 = ab.SqrMagnitude();
    float t = 0;
    if (length2 > 0)
        t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2, 0.0f, 1.0f);
    return (p - (a + ab * t)).SqrMagnitude();
}

}  // namespace

PixelRect ClipToTexture(const engine::Texture& texture, PixelRect rect) {
    // A texture whose bytes do not cover its size takes no pixels at all.
    if (texture.Empty() ||
        texture.rgba.size() < static_cast<size_t>(texture.width) * texture.height * 4)
        return {};
    // The edges are computed in 64 bits because x + width can exceed the int range. A negative
    // width or height ends up as an empty result.
    const long long left = std::max(rect.x, 0);
    const long long top = std::max(rect.y, 0);
    const long long right = std::min(static_cast<long long>(rect.x) + rect.width,
                                     static_cast<long long>(texture.width));
    const long long bottom = std::min(static_cast<long long>(rect.y) + rect.height,
                                      static_cast<long long>(texture.height));
    if (right <= left || bottom <= top)
        return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

void DrawLine(engine::Texture& texture, PixelRect clip, Vector2 a, Vector2 b, float width,
              Colour colour) {
    clip = ClipToTexture(texture, clip);
    // Testing the width alone is enough: ClipToTexture returns either a rectangle with both sides
    // positive or all zeros.
    if (!Finite(a) || !Finite(b) || !std::isfinite(width) || clip.width == 0)
        return;
    const float half = std::max(width, 1.0f) / 2;
    // The extra 1 widens the half-open span so that centres exactly half away, which the distance
    // test below accepts, are still visited.
    const Span xs = CentresIn(std::min(a.x, b.x) - half, std::max(a.x, b.x) + half + 1, clip.x,
                              clip.x + clip.width);
    const Span ys = CentresIn(std::min(a.y, b.y) - half, std::max(a.y, b.y) + half + 1, clip.y,
                              clip.y + clip.height);
    for (int y = ys.first; y < ys.last; ++y) {
        for (int x = xs.first; x < xs.last; ++x) {
            if (SquaredDistanceToSegment({x + 0.5f, y + 0.5f}, a, b) <= half * half)
                Put(texture, x, y, colour);
        }
    }
}

void FillSquare(engine::Texture& texture, PixelRect clip, Vector2 centre, float side,
                Colour colour) {
    clip = ClipToTexture(texture, clip);
    if (!Finite(centre) || !std::isfinite(side) || clip.width == 0)
        return;
    // A whole-number side paints that many pixels per axis before clipping: side 4 at centre 10
    // covers pixels 8 to 11.
    const float half = std::max(side, 1.0f) / 2;
    const Span xs = CentresIn(centre.x - half, centre.x + half, clip.x, clip.x + clip.width);
    const Span ys = CentresIn(centre.y - half, centre.y + half, clip.y, clip.y + clip.height);
    for (int y = ys.first; y < ys.last; ++y) {
        for (int x = xs.first; x < xs.last; ++x)
            Put(texture, x, y, colour);
    }
}

void Shade(engine::Texture& texture, PixelRect rect, Colour colour) {
    rect = ClipToTexture(texture, rect);
    const int alpha = colour.a;
    const std::uint8_t mix[3] = {colour.r, colour.g, colour.b};
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            std::uint8_t* pixel = texture.Pixel(x, y);
            // The pixel's own alpha byte is left alone. Integer division rounds down: 200 mixed
            // with 0 at alpha 128 becomes 99.
            for (int c = 0; c < 3; ++c)
                pixel[c] =
                    static_cast<std::uint8_t>((pixel[c] * (255 - alpha) + mix[c] * alpha) / 255);
        }
    }
}

}  // namespace sprout::raster
