// The crop matrix of the landmark stage: maps normalised frame points into the unit square of a
// rotated, shifted and scaled crop rectangle, with y flipped between the two (unshifted, and
// unrotated or square, a rectangle centred at c has the crop centre at (c.x, 1 - c.y)). The
// pipeline samples the frame through the inverse and maps landmarks back with it, so the
// composition is kept exactly as the pipeline expects.
#pragma once

#include "src/pose/Matrix4x4.h"
#include "src/pose/Rect.h"
#include "src/pose/Vector2.h"

namespace sprout {

class RectTransformationCalculator {
  public:
    struct Options {
        Rect rect;
        // Positive turns the x axis toward the y axis.
        float rotationDegree = 0;
        // In units of the scaled rectangle.
        Vector2 shift;
        Vector2 scale{1, 1};
        bool mirrorHorizontal = false;
        bool mirrorVertical = false;

        constexpr bool IsCameraModified() const { return mirrorHorizontal || mirrorVertical; }
    };

    // Move the centre of the unit square to the origin and back.
    static constexpr Matrix4x4 PUSH_MATRIX = Matrix4x4::Translate({-0.5f, -0.5f, 0});
    static constexpr Matrix4x4 POP_MATRIX = Matrix4x4::Translate({0.5f, 0.5f, 0});

    static Matrix4x4 CalcMatrix(const Options& options);
};

}  // namespace sprout
