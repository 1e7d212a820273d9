// A 4-D float vector of the pose code: homogeneous points and landmarks (x, y, z, visibility).
#pragma once

#include <cmath>

#include "src/pose/Vector3.h"

namespace sprout {

struct Vector4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr Vector4(Vector3 v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

    constexpr Vector3 Xyz() const { return {x, y, z}; }

    friend constexpr Vector4 operator+(Vector4 a, Vector4 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    friend constexpr Vector4 operator*(Vector4 a, float s) {
        return {a.x * s, a.y * s, a.z * s, a.w * s};
    }
    friend constexpr bool operator==(Vector4 a, Vector4 b) = default;

    // Per-component tolerance, for tests; exact equality is operator==.
    bool ApproximatelyEquals(Vector4 other, float tolerance) const {
        return std::abs(x - other.x) <= tolerance && std::abs(y - other.y) <= tolerance &&
               std::abs(z - other.z) <= tolerance && std::abs(w - other.w) <= tolerance;
    }
};

}  // namespace sprout
