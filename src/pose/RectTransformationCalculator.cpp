/*
 * Composes the crop matrix right to left: centring, an optional mirror, scaling by the inverse
 * crop size with y negated, rotation and a translation; both scaled side lengths must be non-zero
 * because they are divisors.
 */
#include "src/pose/RectTransformationCalculator.h"

namespace sprout {

Matrix4x4 RectTransformationCalculator::CalcMatrix(const Options& options) {
    const Vector2 centre = options.rect.Center();
    const Vector2 size{options.rect.width * options.scale.x, options.rect.height * options.scale.y};
    const Matrix4x4 rotation = Matrix4x4::Rotate(options.rotationDegree);
    const Vector3 v = rotation.MultiplyPoint({centre.x - 0.5f, centre.y - 0.5f, 0});
    const Vector3 t{-(size.x * options.shift.x + v.x) / size.x,
                    -(size.y * options.shift.y + v.y) / size.y, 0};
    const Matrix4x4 m =
        Matrix4x4::Translate(t) * rotation * Matrix4x4::Scale({1 / size.x, -1 / size.y, 1});
    if (!options.IsCameraModified())
        return POP_MATRIX * m * PUSH_MATRIX;
    // Stands to the right of m, so it reflects points about the frame centre before the crop is
    // applied.
    const Matrix4x4 flip = Matrix4x4::Scale(
        {options.mirrorHorizontal ? -1.0f : 1.0f, options.mirrorVertical ? -1.0f : 1.0f, 1});
    return POP_MATRIX * m * flip * PUSH_MATRIX;
}

}  // namespace sprout
