// An axis-aligned rectangle in canvas units: (x, y) is the bottom-left corner, y grows upwards.
#pragma once

#include "engine/ui/Vec2.h"

namespace engine::ui {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Size() const { return {width, height}; }
    constexpr Vec2 Center() const { return {x + width / 2, y + height / 2}; }
    // Half-open on the far edges, so neighbouring rects never both contain a point.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

}  // namespace engine::ui
