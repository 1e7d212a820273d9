// A picture to paint on: an RGBA Texture changed in place by brush strokes and clears, shared with
// whoever shows it (a RawImage holds the same Texture; `revision` is bumped on every change so a
// renderer uploads it again).
//
// Coordinates are canvas pixels: x to the right, y downwards (texture rows top to bottom); pixel
// (i, j) covers [i, i + 1) x [j, j + 1), its centre at (i + 0.5, j + 0.5).
//
// A stroke is a polyline through the pointer samples, drawn as capsules of the brush's width
// around each segment: round caps and joins, no gaps however far apart two samples are, edges
// anti-aliased over one pixel. Within one stroke a pixel is inked at most to the stroke's highest
// coverage there (a running coverage mask), so a translucent stroke that overlaps itself at its
// joins or crossings is as even as one dab of paint; separate strokes blend over each other
// (straight alpha "over").
//
// Memory: the texture and one coverage byte a pixel, made once; strokes and clears allocate
// nothing. Main thread only (the renderer reads the texture there). Nothing throws after
// construction.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Texture.h"
#include "engine/ui/Color.h"
#include "engine/ui/Vec2.h"

namespace engine::media {

struct Brush {
    float width = 12;             // diameter in canvas pixels; negative counts as 0
    ui::Color color{0, 0, 0, 1};  // straight alpha; alpha scales the whole stroke
};

class PaintCanvas {
  public:
    static constexpr ui::Color kTransparent{0, 0, 0, 0};

    // Sides below 1 are made 1 (with a warning), so a canvas always has pixels.
    PaintCanvas(int width, int height, ui::Color fill = kTransparent);

    int Width() const { return texture_->width; }
    int Height() const { return texture_->height; }

    // The pixels as they are now (a const view; valid as long as the canvas).
    const Texture& Pixels() const { return *texture_; }
    // The same texture, for a RawImage to show; it keeps changing with the canvas.
    std::shared_ptr<const Texture> SharedTexture() const { return texture_; }
    // A copy of the pixels, for capture.
    Texture Capture() const { return *texture_; }

    // Every pixel becomes `fill` (transparent by default). A stroke in progress goes on.
    void Clear(ui::Color fill = kTransparent);

    // Starts a stroke with a dab at `at`; ends one in progress first.
    void BeginStroke(ui::Vec2 at, const Brush& brush);
    // Extends the stroke in progress by a segment from its last point; nothing without one.
    void StrokeTo(ui::Vec2 to);
    void EndStroke();
    bool InStroke() const { return inStroke_; }
    // A whole stroke through `points` (a dab for one point, nothing for none).
    void DrawStroke(std::span<const ui::Vec2> points, const Brush& brush);

  private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open; empty when x0 >= x1 or y0 >= y1
    };
    void DrawSegment(ui::Vec2 a, ui::Vec2 b);
    void ResetMask();

    std::shared_ptr<Texture> texture_;
    std::vector<std::uint8_t> mask_;  // the stroke's coverage so far, 0..255 a pixel
    Box maskDirty_;                   // where mask_ may be non-zero

    bool inStroke_ = false;
    ui::Vec2 last_;
    float radius_ = 0;
    float alpha_ = 1;
    std::uint8_t rgb_[3] = {0, 0, 0};
};

}  // namespace engine::media
