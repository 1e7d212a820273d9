// A normalised rectangle of the pose code: (x, y) is the corner with the smallest coordinates.
#pragma once

#include "src/pose/Vector2.h"

namespace sprout {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

}  // namespace sprout
