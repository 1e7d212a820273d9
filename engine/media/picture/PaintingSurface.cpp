/*
 * Turns pointer events into strokes on a canvas and shows that canvas through an image on the same
 * node. Each handler maps the position to canvas pixels first, then checks TakesInput before it
 * starts or extends a stroke. Whether a stroke is running is known only to the canvas, so the
 * handlers ask InStroke and keep no state of their own.
 */
#include "engine/media/picture/PaintingSurface.h"

#include "engine/ui/Node.h"
#include "engine/ui/RawImage.h"

namespace engine::media {

PaintingSurface::PaintingSurface(ui::Node& owner, int width, int height, ui::Color clearColour)
    : Component(owner), clearColor(clearColour), canvas_(width, height, clearColour) {
    auto* raw = owner.GetComponent<ui::RawImage>();
    if (!raw)
        raw = &owner.AddComponent<ui::RawImage>();
    raw->texture = canvas_.SharedTexture();
}

void PaintingSurface::Clear() {
    canvas_.EndStroke();
    canvas_.Clear(clearColor);
}

std::optional<ui::Vec2> PaintingSurface::ToPixel(ui::Vec2 canvasPosition) const {
    const ui::Rect rect = Owner().WorldRect();
    // The negated test also refuses NaN sizes and keeps zero out of the divisions below. With
    // rect.x 100, width 200 and a canvas 50 pixels wide, x = 150 gives 50 / 200 * 50 = 12.5.
    if (!(rect.width > 0 && rect.height > 0))
        return std::nullopt;
    // Texture rows go top to bottom, canvas y goes up: measure y from the rect's top edge.
    return ui::Vec2{(canvasPosition.x - rect.x) / rect.width * canvas_.Width(),
                    (rect.y + rect.height - canvasPosition.y) / rect.height * canvas_.Height()};
}

void PaintingSurface::OnPointerDown(ui::Vec2 canvasPosition) {
    const auto pixel = ToPixel(canvasPosition);
    if (TakesInput() && pixel)
        canvas_.BeginStroke(*pixel, brush);
}

void PaintingSurface::OnPointerDrag(ui::Vec2 canvasPosition) {
    const auto pixel = ToPixel(canvasPosition);
    if (!TakesInput() || !pixel) {
        canvas_.EndStroke();
        return;
    }
    if (canvas_.InStroke())
        canvas_.StrokeTo(*pixel);
    else
        canvas_.BeginStroke(*pixel, brush);
}

void PaintingSurface::OnPointerUp(ui::Vec2 canvasPosition) {
    const auto pixel = ToPixel(canvasPosition);
    if (TakesInput() && pixel && canvas_.InStroke())
        canvas_.StrokeTo(*pixel);
    canvas_.EndStroke();
}

}  // namespace engine::media
