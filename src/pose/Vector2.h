// A 2-D float vector of the pose code: normalised positions, shifts and per-axis scales.
#pragma once

#include <cmath>

namespace sprout {

struct Vector2 {
    float x = 0;
    float y = 0;

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vector2 a, Vector2 b) = default;

    constexpr float SqrMagnitude() const { return x * x + y * y; }

    // Per-component tolerance, for tests and change checks; exact equality is operator==.
    bool ApproximatelyEquals(Vector2 other, float tolerance) const {
        return std::abs(x - other.x) <= tolerance && std::abs(y - other.y) <= tolerance;
    }
};

}  // namespace sprout
