/*
 * Draws a UI tree once through a UiRenderer on a temporary software target, copying the pixels out
 * before both are destroyed.
 */
#include "engine/render/RenderToTexture.h"

#include "engine/render/SoftwareTarget.h"

namespace engine::render {

Texture RenderToTexture(const ui::Node& root, int width, int height,
                        const RendererOptions& options) {
    auto target = SoftwareTarget::Create(width, height);
    if (!target)
        return {};
    UiRenderer renderer(target->Renderer(), options);
    renderer.Draw(root);
    return target->ReadPixels();
}

}  // namespace engine::render
