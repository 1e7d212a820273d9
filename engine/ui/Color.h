// A colour with alpha, each channel 0..1 (linear as authored; a renderer maps it to bytes).
#pragma once

namespace engine::ui {

struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    friend constexpr bool operator==(const Color& x, const Color& y) = default;
};

}  // namespace engine::ui
