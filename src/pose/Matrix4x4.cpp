/*
 * Builds rotations and combined transforms, applies them to points and inverts them. Angles and
 * the inverse are worked out in double and narrowed to float at the end, which limits the rounding
 * error in chained transforms.
 */
#include "src/pose/Matrix4x4.h"

#include <cmath>
#include <numbers>

namespace sprout {

Matrix4x4 Matrix4x4::Rotate(float degrees) {
    const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    const auto c = static_cast<float>(std::cos(radians));
    const auto s = static_cast<float>(std::sin(radians));
    // At 90 degrees c is about 0 and s is 1, so (1, 0) goes to (0, 1).
    return Matrix4x4({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, float degrees, Vector3 s) {
    // With t = (1, 0, 0), 90 degrees and scale 2, the point (1, 0, 0) becomes (2, 0, 0), then (0,
    // 2, 0), then (1, 2, 0).
    return Translate(t) * Rotate(degrees) * Scale(s);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Vector4 r = *this * Vector4(p, 1);
    if (r.w == 1)
        return r.Xyz();
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

std::optional<Matrix4x4> Matrix4x4::Inverse() const {
    double a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = m_[i];

    // 2x2 minors of the top two rows (s) and of the bottom two rows (c).
    const double s0 = a[0] * a[5] - a[4] * a[1];
    const double s1 = a[0] * a[6] - a[4] * a[2];
    const double s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2];
    const double s4 = a[1] * a[7] - a[5] * a[3];
    const double s5 = a[2] * a[7] - a[6] * a[3];
    const double c5 = a[10] * a[15] - a[14] * a[11];
    const double c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10];
    const double c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10];
    const double c0 = a[8] * a[13] - a[12] * a[9];

    // Expands the determinant over pairs of rows, reusing the minors for the cofactors below. For
    // Scale (2, 4, 1), s0 is 8, c5 is 1 and the other products vanish, so det is 8 and the first
    // inverse element is 4 / 8 = 0.5.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero counts as singular; a NaN or infinite determinant is refused as well.
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    const double d = 1.0 / det;

    const double inv[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * d,     (-a[1] * c5 + a[2] * c4 - a[3] * c3) * d,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * d,  (-a[9] * s5 + a[10] * s4 - a[11] * s3) * d,

        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * d,    (a[0] * c5 - a[2] * c2 + a[3] * c1) * d,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * d, (a[8] * s5 - a[10] * s2 + a[11] * s1) * d,

        (a[4] * c4 - a[5] * c2 + a[7] * c0) * d,     (-a[0] * c4 + a[1] * c2 - a[3] * c0) * d,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * d,  (-a[8] * s4 + a[9] * s2 - a[11] * s0) * d,

        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * d,    (a[0] * c3 - a[1] * c1 + a[2] * c0) * d,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * d, (a[8] * s3 - a[9] * s1 + a[10] * s0) * d,
    };
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i)
        r.m_[i] = static_cast<float>(inv[i]);
    return r;
}

bool Matrix4x4::ApproximatelyEquals(const Matrix4x4& other, float tolerance) const {
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN element counts as different.
        if (!(std::abs(m_[i] - other.m_[i]) <= tolerance))
            return false;
    }
    return true;
}

}  // namespace sprout
