// A 3-D float vector of the pose code: points (landmarks, translations) and per-axis scales.
#pragma once

#include <cmath>

namespace sprout {

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) = default;

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }

    // Per-component tolerance, for tests and change checks; exact equality is operator==.
    bool ApproximatelyEquals(Vector3 other, float tolerance) const {
        return std::abs(x - other.x) <= tolerance && std::abs(y - other.y) <= tolerance &&
               std::abs(z - other.z) <= tolerance;
    }
};

}  // namespace sprout
