// A 3-D vector of floats; the UI uses it for local scale, whose z only matters to a renderer.
#pragma once

#include "engine/ui/Vec2.h"

namespace engine::ui {

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vec2 XY() const { return {x, y}; }
    friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
};

}  // namespace engine::ui
