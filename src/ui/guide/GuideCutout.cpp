/*
 * Frames a rect with four edge nodes that are looked up once, at construction, and afterwards only
 * moved and resized. Surround clamps the rect to the overlay and cuts the rest into strips;
 * PlaceOver turns each strip into anchor values. A missing edge throws, so a constructed cut-out
 * has all four.
 */
#include "src/ui/guide/GuideCutout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sprout {

namespace {

engine::ui::Node& Edge(engine::ui::Node& overlay, const char* name) {
    engine::ui::Node* edge = overlay.Find(name);
    if (!edge)
        throw std::runtime_error(std::string("guide cut-out: no edge \"") + name + "\"");
    return *edge;
}

}  // namespace

GuideCutout::GuideCutout(engine::ui::Node& owner)
    : Component(owner),
      top_(&Edge(owner, "Top")),
      bottom_(&Edge(owner, "Bottom")),
      left_(&Edge(owner, "Left")),
      right_(&Edge(owner, "Right")) {}

// Both anchors sit at the parent's origin, so the position is the area's centre less that origin:
// centre (300, 200) in a parent at (100, 50) gives (200, 150).
void GuideCutout::PlaceOver(engine::ui::Node& node, engine::ui::Rect area) {
    const engine::ui::Rect parent = node.Parent() ? node.Parent()->WorldRect() : engine::ui::Rect{};
    auto& rect = node.Transform();
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = {area.Center().x - parent.x, area.Center().y - parent.y};
    rect.sizeDelta = area.Size();
}

void GuideCutout::Surround(engine::ui::Rect hole) {
    const engine::ui::Rect screen = Owner().WorldRect();
    // The hole is kept inside the screen, so the edges never overlap or turn inside out.
    const float x0 = std::clamp(hole.x, screen.x, screen.x + screen.width);
    const float x1 = std::clamp(hole.x + hole.width, x0, screen.x + screen.width);
    const float y0 = std::clamp(hole.y, screen.y, screen.y + screen.height);
    const float y1 = std::clamp(hole.y + hole.height, y0, screen.y + screen.height);
    const float right = screen.x + screen.width;
    const float up = screen.y + screen.height;
    // Bottom and top span the full width, the sides only the hole's height. On a 1000 by 600
    // screen at the origin, a 100 by 50 hole at (300, 200) leaves strips 200 high below, 350
    // above, 300 wide left and 600 right.
    PlaceOver(*bottom_, {screen.x, screen.y, screen.width, y0 - screen.y});
    PlaceOver(*top_, {screen.x, y1, screen.width, up - y1});
    PlaceOver(*left_, {screen.x, y0, x0 - screen.x, y1 - y0});
    PlaceOver(*right_, {x1, y0, right - x1, y1 - y0});
}

}  // namespace sprout
