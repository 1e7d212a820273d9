/*
 * Checks the vector types and the 4x4 matrix that the pose code uses to move points. Matrices are
 * given row by row and multiply column vectors from the left, so in a product the right-hand
 * factor acts first. Expected values come from hand calculation, from independently computed
 * formulas or from round trips through the inverse. Exact comparison is used for small integers,
 * and a tolerance where sines, cosines or division bring rounding.
 */
#include "src/pose/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "src/pose/Vector2.h"
#include "src/pose/Vector3.h"
#include "src/pose/Vector4.h"

namespace sprout {
namespace {

constexpr float kTolerance = 1e-5f;

void ExpectNear(Vector3 expected, Vector3 actual, float tolerance = kTolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(VectorTest, ArithmeticAndTolerantEquality) {
    EXPECT_EQ((Vector2{1, 2} + Vector2{3, 5}), (Vector2{4, 7}));
    EXPECT_EQ((Vector2{1, 2} - Vector2{3, 5}), (Vector2{-2, -3}));
    EXPECT_EQ((Vector2{1, 2} * 3), (Vector2{3, 6}));
    EXPECT_EQ((Vector3{1, 2, 3} - Vector3{1, 1, 1}) * 2, (Vector3{0, 2, 4}));
    EXPECT_EQ((-Vector3{1, 2, 3}), (Vector3{-1, -2, -3}));
    EXPECT_EQ((Vector4{1, 2, 3, 4} + Vector4{Vector3{1, 1, 1}, 1}), (Vector4{2, 3, 4, 5}));
    EXPECT_FLOAT_EQ((Vector3{1, 2, 2}.SqrMagnitude()), 9);

    EXPECT_TRUE((Vector2{1, 2}.ApproximatelyEquals({1.0005f, 1.9995f}, 1e-3f)));
    // One component off by 0.002 is enough to fail, even though the other matches exactly: the
    // tolerance applies per component.
    EXPECT_FALSE((Vector2{1, 2}.ApproximatelyEquals({1.002f, 2}, 1e-3f)));
    EXPECT_TRUE((Vector3{1, 2, 3}.ApproximatelyEquals({1, 2, 3.0005f}, 1e-3f)));
    EXPECT_FALSE((Vector3{1, 2, 3}.ApproximatelyEquals({1, 2, 3.002f}, 1e-3f)));
    EXPECT_FALSE((Vector4{1, 2, 3, 4}.ApproximatelyEquals({1, 2, 3, 4.002f}, 1e-3f)));
}

TEST(Matrix4x4Test, DefaultIsIdentityAndElementsAreRowColumn) {
    const Matrix4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f) << r << "," << c;
    }
    // Distinct values show a row and column mix-up: (0, 3) is the end of the first row, 4, and (3,
    // 0) the start of the last, 13.
    const Matrix4x4 rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(rows(0, 3), 4);
    EXPECT_EQ(rows(3, 0), 13);
    EXPECT_EQ(rows(2, 1), 10);
}

TEST(Matrix4x4Test, ProductMatchesHandComputedValues) {
    const Matrix4x4 a({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4x4 b({2, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    // The top left entry is 1*2 + 2*0 + 3*1 + 4*0 = 5. Neither factor is symmetric, so swapped
    // operands would show.
    const Matrix4x4 expected({5, 2, 3, 5, 17, 6, 7, 13, 29, 10, 11, 21, 41, 14, 15, 29});
    EXPECT_EQ(a * b, expected);
    EXPECT_EQ(a * Matrix4x4::Identity(), a);
    EXPECT_EQ(Matrix4x4::Identity() * a, a);

    const Vector4 v = a * Vector4{1, 0, -1, 2};
    // The first component is 1*1 + 2*0 + 3*(-1) + 4*2 = 6. The w of 2 takes part like any other
    // component, and nothing is divided by it.
    EXPECT_EQ(v, (Vector4{6, 14, 22, 30}));
}

struct PointCase {
    std::string name;
    Matrix4x4 matrix;
    Vector3 point;
    Vector3 expected;
};

TEST(Matrix4x4Test, ElementaryTransformsMovePointsAsExpected) {
    // The cosine of 30 degrees, about 0.866; the matching sine is 0.5.
    const float c30 = std::sqrt(3.0f) / 2;
    const std::vector<PointCase> cases = {
        {"translate", Matrix4x4::Translate({1, -2, 3}), {1, 1, 1}, {2, -1, 4}},
        {"scale", Matrix4x4::Scale({2, -1, 0.5f}), {1, 2, 4}, {2, -2, 2}},
        {"rotate 90 turns x toward y", Matrix4x4::Rotate(90), {1, 0, 0}, {0, 1, 0}},
        {"rotate 90 turns y toward -x", Matrix4x4::Rotate(90), {0, 1, 0}, {-1, 0, 0}},
        {"rotate 30", Matrix4x4::Rotate(30), {1, 0, 0}, {c30, 0.5f, 0}},
        {"rotate -30", Matrix4x4::Rotate(-30), {0, 1, 0}, {0.5f, c30, 0}},
        {"rotate 180 keeps z", Matrix4x4::Rotate(180), {1, 2, 3}, {-1, -2, 3}},
        // A·B applies B first.
        {"translate after scale",
         Matrix4x4::Translate({1, 0, 0}) * Matrix4x4::Scale({2, 2, 2}),
         {1, 1, 1},
         {3, 2, 2}},
        {"scale after translate",
         Matrix4x4::Scale({2, 2, 2}) * Matrix4x4::Translate({1, 0, 0}),
         {1, 1, 1},
         {4, 2, 2}},
        {"projective row divides by w",
         Matrix4x4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}),
         {2, 4, 6},
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MultiplyPoint extends the point with w = 1 and divides by the resulting w. In the
        // projective case (2, 4, 6) yields w = 2 and so becomes (1, 2, 3).
        ExpectNear(c.expected, c.matrix.MultiplyPoint(c.point));
    }
}

// Compares TRS with the product of its three parts and then with plain trigonometry, so an error
// shared by the elementary matrices would still show. The uneven, partly negative scale makes the
// order of scaling and rotation matter.
TEST(Matrix4x4Test, TrsScalesThenRotatesThenTranslates) {
    const Vector3 t{0.3f, -0.2f, 1};
    const Vector3 s{2, -3, 0.5f};
    const float degrees = 37;
    const Matrix4x4 trs = Matrix4x4::TRS(t, degrees, s);
    EXPECT_TRUE(trs.ApproximatelyEquals(
        Matrix4x4::Translate(t) * Matrix4x4::Rotate(degrees) * Matrix4x4::Scale(s), 1e-6f));

    // For the point (0.5, 0.25, 2) the scaled x and y are 1 and -0.75. Turning by 37 degrees and
    // adding the translation gives about (1.55, -0.197), and z is 1 + 2 * 0.5 = 2.
    const double a = degrees * std::numbers::pi / 180;
    for (const Vector3 p : {Vector3{1, 0, 0}, Vector3{0.5f, 0.25f, 2}, Vector3{-1, 3, -2}}) {
        const double sx = p.x * s.x;
        const double sy = p.y * s.y;
        const Vector3 expected{static_cast<float>(t.x + std::cos(a) * sx - std::sin(a) * sy),
                               static_cast<float>(t.y + std::sin(a) * sx + std::cos(a) * sy),
                               t.z + p.z * s.z};
        ExpectNear(expected, trs.MultiplyPoint(p));
    }
}

struct InverseCase {
    std::string name;
    Matrix4x4 matrix;
    Matrix4x4 expectedInverse;
};

TEST(Matrix4x4Test, InverseMatchesKnownInverses) {
    const Vector3 t{0.3f, -0.2f, 1};
    // The reciprocals 0.5, -0.25 and 2 are exact in binary. The expected inverse of the TRS case
    // applies the inverse parts in reverse order, undoing the translation first.
    const Vector3 s{2, -4, 0.5f};
    const std::vector<InverseCase> cases = {
        {"identity", Matrix4x4::Identity(), Matrix4x4::Identity()},
        {"translate", Matrix4x4::Translate(t), Matrix4x4::Translate(-t)},
        {"scale", Matrix4x4::Scale(s), Matrix4x4::Scale({0.5f, -0.25f, 2})},
        {"rotate", Matrix4x4::Rotate(33), Matrix4x4::Rotate(-33)},
        {"trs", Matrix4x4::TRS(t, 120, s),
         Matrix4x4::Scale({0.5f, -0.25f, 2}) * Matrix4x4::Rotate(-120) * Matrix4x4::Translate(-t)},
        // Unit upper triangular, so the inverse is integral: checked by hand.
        {"upper triangular", Matrix4x4({1, 2, 3, 4, 0, 1, 2, 3, 0, 0, 1, 2, 0, 0, 0, 1}),
         Matrix4x4({1, -2, 1, 0, 0, 1, -2, 1, 0, 0, 1, -2, 0, 0, 0, 1})},
        {"permutation", Matrix4x4({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}),
         Matrix4x4({0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inverse = c.matrix.Inverse();
        // Inverse returns an optional, so it has to be checked before it is dereferenced below.
        ASSERT_TRUE(inverse.has_value());
        EXPECT_TRUE(inverse->ApproximatelyEquals(c.expectedInverse, 1e-5f));
    }
}

TEST(Matrix4x4Test, InverseOfDenseMatricesRoundTrips) {
    const std::vector<Matrix4x4> matrices = {
        Matrix4x4({4, 7, 2, 3, 0, 5, 0, 1, 1, 0, 6, 2, 3, 1, 0, 8}),
        Matrix4x4({0.5f, -1.5f, 2, 0.25f, 3, 0.1f, -2, 1, -1, 4, 0.7f, -0.3f, 0.2f, 0.4f, 0.6f, 1}),
        Matrix4x4::TRS({-0.4f, 0.9f, 0}, -75, {0.01f, 100, 1}),
    };
    for (size_t i = 0; i < matrices.size(); ++i) {
        SCOPED_TRACE(i);
        const auto inverse = matrices[i].Inverse();
        ASSERT_TRUE(inverse.has_value());
        // The product is checked on both sides, and the tolerance is wider than for the known
        // inverses because rounding in the inverse and in the product adds up.
        EXPECT_TRUE((matrices[i] * *inverse).ApproximatelyEquals(Matrix4x4::Identity(), 1e-4f));
        EXPECT_TRUE((*inverse * matrices[i]).ApproximatelyEquals(Matrix4x4::Identity(), 1e-4f));
        const Vector3 p{0.2f, -0.7f, 0.4f};
        ExpectNear(p, inverse->MultiplyPoint(matrices[i].MultiplyPoint(p)), 1e-4f);
    }
}

// A singular matrix must give an empty optional, not a matrix of infinities or NaNs. The cases
// cover the zero matrix, a flattened axis and linearly dependent rows and columns.
TEST(Matrix4x4Test, SingularMatricesHaveNoInverse) {
    const std::vector<Matrix4x4> singular = {
        Matrix4x4({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Matrix4x4::Scale({0, 1, 1}),
        // Two equal rows.
        Matrix4x4({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1}),
        // Third column = first + second.
        Matrix4x4({1, 2, 3, 0, 4, 5, 9, 0, 7, 8, 15, 0, 0, 0, 0, 1}),
    };
    for (size_t i = 0; i < singular.size(); ++i)
        EXPECT_FALSE(singular[i].Inverse().has_value()) << i;
}

TEST(Matrix4x4Test, ToleranceComparison) {
    Matrix4x4 a;
    Matrix4x4 b;
    // Both matrices start as the identity. A difference of 1e-6 breaks exact equality but stays
    // within 1e-5, while the later 1e-3 exceeds it in a single element.
    b(2, 3) = 1e-6f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.ApproximatelyEquals(b, 1e-5f));
    b(1, 0) = 1e-3f;
    EXPECT_FALSE(a.ApproximatelyEquals(b, 1e-5f));
}

}  // namespace
}  // namespace sprout
