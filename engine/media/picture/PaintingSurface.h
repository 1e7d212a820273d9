// The component a child draws on with a finger: it owns a PaintCanvas, shows it through its node's
// RawImage (added when the node has none) and paints strokes from the pointer (PointerHandler:
// down starts a stroke, drag extends it, up ends it).
//
// Pointer positions are in the 1920 x 1080 reference canvas, y up; they are mapped through the
// node's world rect onto the canvas pixels (rows top to bottom), so the canvas fills the node's
// rect whatever its size, scale or place, and a finger over pixel (i, j) paints pixel (i, j). The
// brush width is in canvas pixels.
//
// Input is taken only while `inputEnabled` is set and the component is active and enabled; turning
// it off mid-stroke ends the stroke at the next pointer event. A drag that arrives without a stroke
// in progress (input turned on mid-drag) starts one.
//
// Not copied with its node (Node::Clone): a copy's RawImage shows this canvas, unpainted by it.
// Main thread only. Nothing throws after construction.
#pragma once

#include <optional>

#include "engine/core/Texture.h"
#include "engine/media/picture/PaintCanvas.h"
#include "engine/ui/Component.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/Vec2.h"

namespace engine::media {

class PaintingSurface final : public ui::Component, public ui::PointerHandler {
  public:
    // A canvas of width x height pixels, cleared to `clearColour` (transparent by default).
    PaintingSurface(ui::Node& owner, int width, int height,
                    ui::Color clearColour = PaintCanvas::kTransparent);

    Brush brush;
    bool inputEnabled = true;
    ui::Color clearColor;  // what Clear() paints

    PaintCanvas& Canvas() { return canvas_; }
    const PaintCanvas& Canvas() const { return canvas_; }
    // The drawing as it is now (a const view) and a copy of it, for capture.
    const Texture& Pixels() const { return canvas_.Pixels(); }
    Texture Capture() const { return canvas_.Capture(); }

    // Ends a stroke in progress and clears the canvas to clearColor.
    void Clear();

    // A reference-canvas position as canvas pixel coordinates (continuous; x right, y down), or
    // nothing while the node's rect is empty (pointer events are then ignored).
    std::optional<ui::Vec2> ToPixel(ui::Vec2 canvasPosition) const;

    void OnPointerDown(ui::Vec2 canvasPosition) override;
    void OnPointerDrag(ui::Vec2 canvasPosition) override;
    void OnPointerUp(ui::Vec2 canvasPosition) override;

  private:
    bool TakesInput() const { return inputEnabled && IsActiveAndEnabled(); }

    PaintCanvas canvas_;
};

}  // namespace engine::media
