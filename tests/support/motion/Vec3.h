// A small double-precision vector for the figure's geometry (metres).
#pragma once

#include <cmath>

namespace sprout::motion {

// A plain aggregate whose default is the origin, so callers can pass `{}` for the starting spot.
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vec3 operator*(double s, Vec3 a) { return a * s; }
    constexpr Vec3& operator+=(Vec3 b) { return *this = *this + b; }
};

inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Squares and sums through Dot, so {3, 4, 0} gives 5. Unlike the operators it is not constexpr, as
// it calls std::sqrt.
inline double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}

}  // namespace sprout::motion
