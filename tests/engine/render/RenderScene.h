// A small headless scene for the renderer's tests: a root node over the canvas, boxes placed by
// their canvas rect, a software target and a renderer, and pixel checks on what was drawn
// (RGB only; alpha is not compared).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Texture.h"
#include "engine/render/SoftwareTarget.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Node.h"

namespace engine::render::test {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline Rgb At(const Texture& t, int x, int y) {
    const std::uint8_t* p = t.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

inline bool Near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Pixels of `area` (clipped to the picture) within `tolerance` of `color`.
inline int CountNear(const Texture& t, SDL_Rect area, Rgb color, int tolerance = 3) {
    int count = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.h, t.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.w, t.width); ++x)
            count += Near(At(t, x, y), color, tolerance);
    return count;
}

inline int Area(SDL_Rect r) {
    return r.w * r.h;
}

// Pixels of `area` that differ from `background` by more than `tolerance` (ink).
inline int CountInk(const Texture& t, SDL_Rect area, Rgb background, int tolerance = 24) {
    int inside = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.h, t.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.w, t.width); ++x)
            inside += !Near(At(t, x, y), background, tolerance);
    return inside;
}

// The bounding box of ink in the picture; w = 0 when there is none.
inline SDL_Rect InkBounds(const Texture& t, Rgb background, int tolerance = 24) {
    int x0 = t.width, y0 = t.height, x1 = -1, y1 = -1;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (!Near(At(t, x, y), background, tolerance)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

inline std::shared_ptr<Texture> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a = 255) {
    auto t = std::make_shared<Texture>(w, h);
    for (size_t i = 0; i < t->rgba.size(); i += 4) {
        t->rgba[i] = r;
        t->rgba[i + 1] = g;
        t->rgba[i + 2] = b;
        t->rgba[i + 3] = a;
    }
    return t;
}

class RenderScene {
  public:
    explicit RenderScene(int width = 480, int height = 270, RendererOptions options = {})
        : root("Root"),
          target(SoftwareTarget::Create(width, height)),
          renderer(target->Renderer(), std::move(options)) {
        root.Transform() = ui::RectTransform::Stretch();
    }

    // A child of `parent` whose canvas rect is (x, y, w, h) when the parent starts at the
    // canvas origin: anchored and pivoted at the parent's bottom-left corner.
    static ui::Node& Box(ui::Node& parent, std::string name, float x, float y, float w, float h) {
        ui::Node& node = parent.AddChild(std::move(name));
        node.Transform().anchorMin = {0, 0};
        node.Transform().anchorMax = {0, 0};
        node.Transform().pivot = {0, 0};
        node.Transform().anchoredPosition = {x, y};
        node.Transform().sizeDelta = {w, h};
        return node;
    }
    ui::Node& Box(std::string name, float x, float y, float w, float h) {
        return Box(root, std::move(name), x, y, w, h);
    }

    Texture Draw() {
        renderer.Draw(root);
        return target->ReadPixels();
    }

    // The pixels a canvas rect covers (rounded as the renderer rounds).
    SDL_Rect Screen(const ui::Node& node) const {
        const ScreenRect r = renderer.Scaler().CanvasToScreen(node.WorldRect());
        const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
        return {x0, y0, static_cast<int>(std::lround(r.x + r.width)) - x0,
                static_cast<int>(std::lround(r.y + r.height)) - y0};
    }

    ui::Node root;
    std::unique_ptr<SoftwareTarget> target;
    UiRenderer renderer;
};

}  // namespace engine::render::test
