/*
 * Checks the matrix that maps frame positions into a rotated, scaled and shifted crop rectangle,
 * where the output's y axis runs opposite to the input's. Expected values come from two sides:
 * mappings worked out by hand, and a stepwise calculation in doubles that uses no matrices. The
 * hand-worked table tests both the matrix and the stepwise version, so the latter can then judge a
 * wider grid of angles and mirrors for which nothing is written out. Inverses are checked too, by
 * taking crop positions back to the frame.
 */
#include "src/pose/RectTransformationCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace sprout {
namespace {

using Options = RectTransformationCalculator::Options;

// An absolute tolerance, wide enough for float rounding in the matrix products; the compared
// coordinates are of the order of 1.
constexpr float kTolerance = 1e-5f;

// A half-size rectangle around the frame's centre. Its centre offset is zero, so rotation and
// mirroring act about (0.5, 0.5) and the expected values stay easy to work out.
Options CentredRect() {
    Options o;
    o.rect = {0.25f, 0.25f, 0.5f, 0.5f};
    return o;
}

// The mapping written out step by step in doubles, without matrices:
// p -> 0.5 + t + R * S * F * (p - 0.5).
Vector3 Reference(const Options& o, Vector3 p) {
    const double a = o.rotationDegree * std::numbers::pi / 180;
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    const double cx = o.rect.x + o.rect.width / 2.0;
    const double cy = o.rect.y + o.rect.height / 2.0;
    // The size of the area the crop covers: scale enlarges the rectangle, so scale 2 on size 0.5
    // covers the whole frame. Neither product may be zero, as both are divisors below.
    const double zx = o.rect.width * static_cast<double>(o.scale.x);
    const double zy = o.rect.height * static_cast<double>(o.scale.y);
    // The rectangle centre's offset from the frame centre, turned by the same angle as the point.
    // It is not negated in y, while the point is, which is why a centre at c is reached from the
    // input (c.x, 1 - c.y).
    const double vx = cs * (cx - 0.5) - sn * (cy - 0.5);
    const double vy = sn * (cx - 0.5) + cs * (cy - 0.5);
    // The size cancels out of the shift term, leaving -shift - v / size. A shift of 0.1 therefore
    // moves the result by -0.1 of a crop, whatever the rotation.
    const double tx = -(zx * o.shift.x + vx) / zx;
    const double ty = -(zy * o.shift.y + vy) / zy;

    double qx = p.x - 0.5;
    double qy = p.y - 0.5;
    // Mirroring comes before scaling and rotation, so it reflects about the frame's centre. With
    // the centred rectangle, x = 0.25 gives -0.25, mirrored 0.25, divided by 0.5 gives 0.5, and
    // the result is 1.
    if (o.mirrorHorizontal)
        qx = -qx;
    if (o.mirrorVertical)
        qy = -qy;
    qx /= zx;
    // The minus sign turns the y axis over: y = 0.25 gives -0.25 / -0.5 = 0.5, which ends at 1,
    // the top of the crop.
    qy /= -zy;
    const double rx = cs * qx - sn * qy;
    const double ry = sn * qx + cs * qy;
    return {static_cast<float>(0.5 + tx + rx), static_cast<float>(0.5 + ty + ry), p.z};
}

void ExpectNear(Vector3 expected, Vector3 actual) {
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

TEST(RectTransformationCalculatorTest, ConstantsAndCameraFlag) {
    // The pair moves the frame's centre to the origin and back, so that what is applied between
    // them pivots on the centre.
    EXPECT_EQ(RectTransformationCalculator::PUSH_MATRIX, Matrix4x4::Translate({-0.5f, -0.5f, 0}));
    EXPECT_EQ(RectTransformationCalculator::POP_MATRIX, Matrix4x4::Translate({0.5f, 0.5f, 0}));

    struct FlagCase {
        bool horizontal;
        bool vertical;
        bool modified;
    };
    // All four combinations: either mirror alone is enough to set the flag, and both together do
    // not cancel out.
    for (const auto& c : {FlagCase{false, false, false}, FlagCase{true, false, true},
                          FlagCase{false, true, true}, FlagCase{true, true, true}}) {
        Options o;
        o.mirrorHorizontal = c.horizontal;
        o.mirrorVertical = c.vertical;
        EXPECT_EQ(o.IsCameraModified(), c.modified) << c.horizontal << c.vertical;
    }
}

struct MappingCase {
    std::string name;
    Options options;
    Vector3 point;
    Vector3 expected;
};

// Takes the options by value and returns the changed copy, so one base can serve several variants
// without being altered.
Options With(Options o, auto change) {
    change(o);
    return o;
}

TEST(RectTransformationCalculatorTest, HandComputedMappings) {
    const Options plain = CentredRect();
    const Options rotated = With(plain, [](Options& o) { o.rotationDegree = 90; });
    const Options shifted = With(plain, [](Options& o) { o.shift = {0.1f, -0.2f}; });
    const Options scaled = With(plain, [](Options& o) { o.scale = {2, 2}; });
    const Options mirrorH = With(plain, [](Options& o) { o.mirrorHorizontal = true; });
    const Options mirrorV = With(plain, [](Options& o) { o.mirrorVertical = true; });
    const Options offCentre = With(Options{}, [](Options& o) {
        o.rect = {0.5f, 0.0f, 0.2f, 0.4f};
    });

    const std::vector<MappingCase> cases = {
        {"corner to top-left of the crop", plain, {0.25f, 0.25f, 0}, {0, 1, 0}},
        {"far corner to bottom-right", plain, {0.75f, 0.75f, 0}, {1, 0, 0}},
        {"centre stays", plain, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"z passes", plain, {0.5f, 0.5f, 0.7f}, {0.5f, 0.5f, 0.7f}},
        // (0.25, 0) -> scale (0.5, 0) -> rotate 90 (0, 0.5).
        {"rotate 90, right edge", rotated, {0.75f, 0.5f, 0}, {0.5f, 1, 0}},
        // (0, 0.25) -> scale (0, -0.5) -> rotate 90 (0.5, 0).
        {"rotate 90, bottom edge", rotated, {0.5f, 0.75f, 0}, {1, 0.5f, 0}},
        {"rotate 90, centre", rotated, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
        // Translation (-0.1, 0.2): shift is in units of the crop's size (0.5).
        {"shift, centre", shifted, {0.5f, 0.5f, 0}, {0.4f, 0.7f, 0}},
        {"scale 2, corner", scaled, {0.25f, 0.25f, 0}, {0.25f, 0.75f, 0}},
        {"scale 2, frame corner", scaled, {0, 0, 0}, {0, 1, 0}},
        {"mirror horizontal", mirrorH, {0.25f, 0.25f, 0}, {1, 1, 0}},
        {"mirror vertical", mirrorV, {0.25f, 0.25f, 0}, {0, 0, 0}},
        // Centre (0.6, 0.2), size (0.2, 0.4): translation (-0.5, 0.75). With the y flip the
        // crop centre sits at (c.x, 1 - c.y).
        {"off-centre rect, flipped centre", offCentre, {0.6f, 0.8f, 0}, {0.5f, 0.5f, 0}},
        {"off-centre rect, flipped corner", offCentre, {0.5f, 1.0f, 0}, {0, 0, 0}},
        {"off-centre rect, unflipped centre", offCentre, {0.6f, 0.2f, 0}, {0.5f, 2, 0}},
    };
    // Testing the reference on the same table ties it to hand-worked numbers before the next test
    // relies on it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix4x4 m = RectTransformationCalculator::CalcMatrix(c.options);
        ExpectNear(c.expected, m.MultiplyPoint(c.point));
        ExpectNear(c.expected, Reference(c.options, c.point));
    }
}

TEST(RectTransformationCalculatorTest, MatchesTheStepwiseReferenceAndInvertsBack) {
    std::vector<std::pair<std::string, Options>> cases;
    for (float degrees : {0.0f, 30.0f, 90.0f, -135.0f}) {
        // The two low bits select the mirrors: 0 none, 1 horizontal, 2 vertical, 3 both. With four
        // angles this makes 16 cases.
        for (int mirror = 0; mirror < 4; ++mirror) {
            Options o;
            o.rect = {0.1f, 0.3f, 0.5f, 0.3f};
            o.rotationDegree = degrees;
            o.shift = {0.05f, -0.1f};
            o.scale = {1.5f, 1.25f};
            o.mirrorHorizontal = (mirror & 1) != 0;
            o.mirrorVertical = (mirror & 2) != 0;
            cases.emplace_back(std::to_string(degrees) + " mirror " + std::to_string(mirror), o);
        }
    }
    const std::vector<Vector3> points = {
        {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.35f, 0.45f, 0.2f}, {0.8f, 0.1f, -1}};
    for (const auto& [name, o] : cases) {
        SCOPED_TRACE(name);
        const Matrix4x4 m = RectTransformationCalculator::CalcMatrix(o);
        const auto inverse = m.Inverse();
        // Must stop here on failure, since the loop below dereferences the optional.
        ASSERT_TRUE(inverse.has_value());
        for (const Vector3 p : points) {
            const Vector3 crop = m.MultiplyPoint(p);
            ExpectNear(Reference(o, p), crop);
            // The round trip starts from the matrix's own output, so it tests the inverse
            // independently of the reference.
            ExpectNear(p, inverse->MultiplyPoint(crop));
        }
        // Affine: the bottom row stays (0, 0, 0, 1).
        EXPECT_EQ(m(3, 0), 0);
        EXPECT_EQ(m(3, 1), 0);
        EXPECT_EQ(m(3, 2), 0);
        EXPECT_EQ(m(3, 3), 1);
    }
}

// Hand-written corners fix the direction of the inverse: the crop's top-left (0, 1) returns to the
// rectangle's smallest x and y, and the crop's origin to its largest y.
TEST(RectTransformationCalculatorTest, InverseTakesCropCornersBackToTheRect) {
    const auto inverse = RectTransformationCalculator::CalcMatrix(CentredRect()).Inverse();
    ASSERT_TRUE(inverse.has_value());
    ExpectNear({0.25f, 0.25f, 0}, inverse->MultiplyPoint({0, 1, 0}));
    ExpectNear({0.75f, 0.75f, 0}, inverse->MultiplyPoint({1, 0, 0}));
    ExpectNear({0.25f, 0.75f, 0}, inverse->MultiplyPoint({0, 0, 0}));
}

}  // namespace
}  // namespace sprout
