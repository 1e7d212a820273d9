// Maps the 1920 × 1080 reference canvas (y up) onto a screen of any size (pixels, y down), as a
// game canvas scaler does: the scale is the width ratio, the height ratio, or a blend of the two
// (matchWidthOrHeight 0 = width, 1 = height, between: geometric blend), and the canvas is centred,
// so a screen of another aspect shows bars or cuts the edges.
//
// Also the conversions input and effects need: screen ↔ canvas, and a canvas point into a node's
// local space or its anchored position (where a click effect node goes for a click).
// Plain value type; no SDL state.
#pragma once

#include "engine/ui/Node.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Vec2.h"

namespace engine::render {

// A rectangle on the screen in pixels, y down.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

class CanvasScaler {
  public:
    explicit CanvasScaler(float matchWidthOrHeight = 0.5f,
                          ui::Vec2 reference = ui::kReferenceCanvasSize);

    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    float MatchWidthOrHeight() const { return match_; }

    // Screen pixels per canvas unit.
    float Scale() const { return scale_; }
    // Where the canvas's top-left corner lands on the screen.
    ui::Vec2 Offset() const { return offset_; }

    ui::Vec2 ScreenToCanvas(ui::Vec2 screen) const;
    ui::Vec2 CanvasToScreen(ui::Vec2 canvas) const;
    ScreenRect CanvasToScreen(const ui::Rect& canvas) const;

    // `canvas` in `node`'s own space: from its pivot, in its unscaled units, y up.
    static ui::Vec2 CanvasToLocal(const ui::Node& node, ui::Vec2 canvas);
    // The anchoredPosition that puts `node`'s pivot at `canvas`, under its current parent.
    static ui::Vec2 AnchoredPositionAt(const ui::Node& node, ui::Vec2 canvas);
    ui::Vec2 ScreenToLocal(const ui::Node& node, ui::Vec2 screen) const {
        return CanvasToLocal(node, ScreenToCanvas(screen));
    }

  private:
    float match_;
    ui::Vec2 reference_;
    int width_ = 0;
    int height_ = 0;
    float scale_ = 1;
    ui::Vec2 offset_;
};

}  // namespace engine::render
