// The test harness: draws a UI tree once, headless, and returns the picture. Panel tests render
// their panel and check what shows (a button's rect is not background, a text inks its rect).
// Errors: an empty texture, logged, when no software target can be made.
#pragma once

#include "engine/core/Texture.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Node.h"

namespace engine::render {

// `root` laid out in the 1920 × 1080 canvas, scaled to width × height.
Texture RenderToTexture(const ui::Node& root, int width, int height,
                        const RendererOptions& options = {});

}  // namespace engine::render
