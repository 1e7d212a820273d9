/*
 * Works out one uniform scale and a centring offset whenever the screen size changes, and the
 * point and rectangle conversions then apply or invert that pair. Screen and canvas have opposite
 * y directions, so each conversion between them flips y against the reference height. The node
 * conversions are static and use none of this state: they work from canvas coordinates and the
 * node's current rectangle, so a screen point has to be converted to the canvas first.
 */
#include "engine/render/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// A collapsed node has zero width or height; a ratio of 1 keeps infinities and NaN out of the
// result.
float SafeRatio(float a, float b) {
    return b != 0 ? a / b : 1;
}

}  // namespace

CanvasScaler::CanvasScaler(float matchWidthOrHeight, ui::Vec2 reference)
    : match_(std::clamp(matchWidthOrHeight, 0.0f, 1.0f)), reference_(reference) {
    // Starting at the reference size gives scale 1 and no offset until the real size is known.
    SetScreenSize(static_cast<int>(reference.x), static_cast<int>(reference.y));
}

void CanvasScaler::SetScreenSize(int width, int height) {
    // A size of 0 would send log2 to minus infinity, so both sides are at least one pixel.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Blending in log space keeps a 2× wider and 2× shorter screen at scale 1 for match 0.5.
    const float logWidth = std::log2(width_ / reference_.x);
    const float logHeight = std::log2(height_ / reference_.y);
    // For a 3840 × 540 screen and a 1920 × 1080 reference the logs are 1 and -1; match 0.5 gives
    // 0, so scale 1. The offset is then (960, -270): bars at the sides, top and bottom cut off.
    scale_ = std::exp2(logWidth + (logHeight - logWidth) * match_);
    offset_ = {(width_ - reference_.x * scale_) / 2, (height_ - reference_.y * scale_) / 2};
}

ui::Vec2 CanvasScaler::ScreenToCanvas(ui::Vec2 screen) const {
    return {(screen.x - offset_.x) / scale_, reference_.y - (screen.y - offset_.y) / scale_};
}

ui::Vec2 CanvasScaler::CanvasToScreen(ui::Vec2 canvas) const {
    return {offset_.x + canvas.x * scale_, offset_.y + (reference_.y - canvas.y) * scale_};
}

ScreenRect CanvasScaler::CanvasToScreen(const ui::Rect& canvas) const {
    // With y up, the top edge is y + height, and that corner becomes the origin of the y-down
    // rectangle.
    const ui::Vec2 topLeft = CanvasToScreen(ui::Vec2{canvas.x, canvas.y + canvas.height});
    return {topLeft.x, topLeft.y, canvas.width * scale_, canvas.height * scale_};
}

ui::Vec2 CanvasScaler::CanvasToLocal(const ui::Node& node, ui::Vec2 canvas) {
    const ui::Rect world = node.WorldRect();
    const ui::Vec2 size = node.Size();
    const ui::Vec2 pivot = node.Transform().pivot;
    // Derives the node's total scale from its outcome: a world width of 200 for a size of 100
    // means 2. With the pivot at x 400, canvas x 450 is then local x 25.
    const ui::Vec2 scale{SafeRatio(world.width, std::fabs(size.x)),
                         SafeRatio(world.height, std::fabs(size.y))};
    const ui::Vec2 pivotAt{world.x + world.width * pivot.x, world.y + world.height * pivot.y};
    return {SafeRatio(canvas.x - pivotAt.x, scale.x), SafeRatio(canvas.y - pivotAt.y, scale.y)};
}

ui::Vec2 CanvasScaler::AnchoredPositionAt(const ui::Node& node, ui::Vec2 canvas) {
    // The parent's space: from its pivot, its unscaled units (the canvas itself for a root).
    ui::Vec2 inParent = canvas;
    ui::Vec2 parentSize = ui::kReferenceCanvasSize;
    ui::Vec2 parentPivot{0, 0};
    if (const ui::Node* parent = node.Parent()) {
        inParent = CanvasToLocal(*parent, canvas);
        parentSize = parent->Size();
        parentPivot = parent->Transform().pivot;
    }
    const ui::RectTransform& t = node.Transform();
    // The parent's lower-left corner measured from its pivot: size 1000 with pivot 0.5 gives -500.
    const ui::Vec2 parentMin = parentSize * parentPivot * -1.0f;
    const ui::Vec2 anchorLow = parentMin + parentSize * t.anchorMin;
    const ui::Vec2 anchorHigh = parentMin + parentSize * t.anchorMax;
    // The position counts from the point that lies the pivot's fraction of the way between the
    // anchors. In that parent, anchors 0 to 1 with pivot 0 put it at -500, so a target at 120
    // needs 620.
    return inParent - (anchorLow + (anchorHigh - anchorLow) * t.pivot);
}

}  // namespace engine::render
