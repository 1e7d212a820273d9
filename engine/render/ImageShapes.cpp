/*
 * Computes the rectangles and points for drawing an image, as plain functions without shared
 * state. FitAspect shrinks a rect to an aspect ratio, SliceQuads cuts a bordered sprite into
 * source and destination pairs, and FillQuad trims such a pair for a straight fill. RadialFan
 * gives an outline in unit coordinates instead, to be mapped onto a rect by the caller. SliceQuads
 * and RadialFan write into a fixed-size span and return how many entries are valid; the rest are
 * left untouched.
 */
#include "engine/render/ImageShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {

ScreenRect FitAspect(const ScreenRect& rect, float aspect) {
    // Also keeps the divisions below away from zero; such a rect comes back unchanged.
    if (aspect <= 0 || rect.width <= 0 || rect.height <= 0)
        return rect;
    ScreenRect fit = rect;
    // Too wide, so the height stays: 200 × 100 at aspect 1 becomes 100 × 100, moved 50 to the
    // right.
    if (rect.width / rect.height > aspect) {
        fit.width = rect.height * aspect;
        fit.x = rect.x + (rect.width - fit.width) / 2;
    } else {
        fit.height = rect.width / aspect;
        fit.y = rect.y + (rect.height - fit.height) / 2;
    }
    return fit;
}

int SliceQuads(const ScreenRect& dest, SDL_FPoint spriteSize, const ui::SpriteBorder& border,
               SDL_FPoint pixelsPerUnit, std::span<ImageQuad, 9> out) {
    // Borders never overlap in the sprite...
    const float left = std::clamp(border.left, 0.0f, spriteSize.x);
    // Left wins over right: in a sprite 10 wide, borders of 8 and 5 become 8 and 2.
    const float right = std::clamp(border.right, 0.0f, spriteSize.x - left);
    const float top = std::clamp(border.top, 0.0f, spriteSize.y);
    const float bottom = std::clamp(border.bottom, 0.0f, spriteSize.y - top);
    // ...nor on the screen: a rect smaller than its borders shrinks them alike.
    float screenLeft = left * pixelsPerUnit.x, screenRight = right * pixelsPerUnit.x;
    float screenTop = top * pixelsPerUnit.y, screenBottom = bottom * pixelsPerUnit.y;
    // w keeps the sum from before the shrinking, so both sides get the same factor: 20 and 40 in a
    // rect 30 wide become 10 and 20.
    if (const float w = screenLeft + screenRight; w > dest.width && w > 0) {
        screenLeft *= dest.width / w;
        screenRight *= dest.width / w;
    }
    if (const float h = screenTop + screenBottom; h > dest.height && h > 0) {
        screenTop *= dest.height / h;
        screenBottom *= dest.height / h;
    }
    const float sx[4] = {0, left, spriteSize.x - right, spriteSize.x};
    const float sy[4] = {0, top, spriteSize.y - bottom, spriteSize.y};
    const float dx[4] = {dest.x, dest.x + screenLeft, dest.x + dest.width - screenRight,
                         dest.x + dest.width};
    const float dy[4] = {dest.y, dest.y + screenTop, dest.y + dest.height - screenBottom,
                         dest.y + dest.height};
    int count = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float sw = sx[column + 1] - sx[column], sh = sy[row + 1] - sy[row];
            const float dw = dx[column + 1] - dx[column], dh = dy[row + 1] - dy[row];
            // A zero border leaves an empty row or column, which is skipped; without borders only
            // the centre quad remains.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
                continue;
            out[count++] = {{sx[column], sy[row], sw, sh}, {dx[column], dy[row], dw, dh}};
        }
    }
    return count;
}

// Cuts source and dest by the same fraction, so the visible part is not stretched. Other fill
// methods return the quad as it came.
ImageQuad FillQuad(const ImageQuad& quad, ui::FillMethod method, int origin, float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    ImageQuad q = quad;
    if (method == ui::FillMethod::Horizontal) {
        q.dest.width *= amount;
        q.source.w *= amount;
        if (origin == 1) {  // from the right
            // At a quarter of a quad 100 wide, the width is 25 and x moves by 75, keeping the
            // right edge fixed.
            q.dest.x += quad.dest.width - q.dest.width;
            q.source.x += quad.source.w - q.source.w;
        }
    } else if (method == ui::FillMethod::Vertical) {
        q.dest.height *= amount;
        q.source.h *= amount;
        if (origin == 0) {  // from the bottom: screen and sprite rows both run downwards
            q.dest.y += quad.dest.height - q.dest.height;
            q.source.y += quad.source.h - q.source.h;
        }
    }
    return q;
}

int RadialFan(float amount, int origin, bool clockwise, std::span<SDL_FPoint, 7> out) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0)
        return 0;
    // Angles in degrees, y up, 0 = right; the origins are bottom, right, top, left.
    constexpr float kStart[4] = {-90, 0, 90, 180};
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float direction = clockwise ? -1.0f : 1.0f;
    const float sweep = amount * 360;
    // On the square [-1, 1]², the point where a ray from the centre leaves it.
    auto edge = [&](float offset) {
        const float radians = (start + direction * offset) * std::numbers::pi_v<float> / 180;
        const float c = std::cos(radians), s = std::sin(radians);
        // Dividing by the larger component pushes the point from the unit circle out to the
        // square. The larger one is at least about 0.7, so m is not zero.
        const float m = std::max(std::fabs(c), std::fabs(s));
        return SDL_FPoint{(c / m + 1) / 2, (1 - s / m) / 2};
    };
    int count = 0;
    out[count++] = {0.5f, 0.5f};
    out[count++] = edge(0);
    // Each origin lies mid-edge, so the corners come at 45, 135, 225 and 315 degrees of sweep.
    for (float corner = 45; corner < sweep; corner += 90)
        out[count++] = edge(corner);
    out[count++] = edge(sweep);
    return count;
}

}  // namespace engine::render
