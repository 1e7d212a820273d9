// A 4x4 float matrix for the pose code's 2-D crop and aspect transforms.
//
// Matrices act on column vectors: M * p, and A * B applies B first. Rotation is about the z axis
// only (the pipeline never rotates out of the image plane); a positive angle turns the x axis
// toward the y axis. Plain value type, no allocation.
#pragma once

#include <array>
#include <optional>

#include "src/pose/Vector3.h"
#include "src/pose/Vector4.h"

namespace sprout {

class Matrix4x4 {
  public:
    // The identity.
    constexpr Matrix4x4() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Sixteen values, row after row.
    constexpr explicit Matrix4x4(const std::array<float, 16>& rowMajor) : m_(rowMajor) {}

    static constexpr Matrix4x4 Identity() { return Matrix4x4(); }
    static constexpr Matrix4x4 Translate(Vector3 t) {
        return Matrix4x4({1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1});
    }
    static constexpr Matrix4x4 Scale(Vector3 s) {
        return Matrix4x4({s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1});
    }
    // Rotation about the z axis by `degrees`.
    static Matrix4x4 Rotate(float degrees);
    // Translate(t) * Rotate(degrees) * Scale(s): scale first, then rotate, then translate.
    static Matrix4x4 TRS(Vector3 t, float degrees, Vector3 s);

    constexpr float operator()(int row, int column) const { return m_[row * 4 + column]; }
    constexpr float& operator()(int row, int column) { return m_[row * 4 + column]; }

    friend constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a(i, k) * b(k, j);
                r(i, j) = sum;
            }
        }
        return r;
    }
    friend constexpr Vector4 operator*(const Matrix4x4& a, Vector4 v) {
        float r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = a(i, 0) * v.x + a(i, 1) * v.y + a(i, 2) * v.z + a(i, 3) * v.w;
        return {r[0], r[1], r[2], r[3]};
    }
    friend constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) = default;

    // The point (p, 1) transformed, divided by its w (1 for the affine matrices used here).
    Vector3 MultiplyPoint(Vector3 p) const;

    // General inverse (cofactors, computed in double). None when the matrix is singular.
    std::optional<Matrix4x4> Inverse() const;

    // Every element within `tolerance`: for tests.
    bool ApproximatelyEquals(const Matrix4x4& other, float tolerance) const;

  private:
    std::array<float, 16> m_;
};

}  // namespace sprout
