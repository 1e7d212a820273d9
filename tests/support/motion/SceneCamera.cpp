#include "tests/support/motion/SceneCamera.h"

#include <cmath>
#include <string>

namespace sprout::motion {
namespace {

// A phone camera: 4:3, about 59 by 46 degrees; upright (portrait) the other way round.
constexpr double kTanHalfLong = 0.566;
constexpr double kTanHalfShort = 0.4245;

struct Lens {
    double tanHalfWidth, tanHalfHeight;
};
Lens LensOf(bool portrait) {
    return portrait ? Lens{kTanHalfShort, kTanHalfLong} : Lens{kTanHalfLong, kTanHalfShort};
}

SceneCamera Framed(Lens lens, double distance, double height, double centreX, double floorAt) {
    SceneCamera c;
    c.distance = distance;
    c.height = height;
    c.x = centreX;
    c.tanLeft = -lens.tanHalfWidth;
    c.tanRight = lens.tanHalfWidth;
    // Shift the picture (as a crop would) so that the floor at the child's spot is at `floorAt`.
    const double floorTan = -height / distance;
    c.tanBottom = floorTan - floorAt * 2 * lens.tanHalfHeight;
    c.tanTop = c.tanBottom + 2 * lens.tanHalfHeight;
    return c;
}

}  // namespace

SceneCamera SceneCamera::Standing(const Proportions& body, Random& random, bool portrait) {
    const Lens lens = LensOf(portrait);
    // The silhouette is 0.7 of the picture's height, centred: the soles near 0.15.
    const double view = body.height / random.Uniform(0.66, 0.74);
    const double distance = view / (2 * lens.tanHalfHeight);
    return Framed(lens, distance, random.Uniform(0.7, 0.9), random.Uniform(-0.08, 0.08),
                  random.Uniform(0.14, 0.18));
}

SceneCamera SceneCamera::Lying(const Proportions& body, Random& random, bool portrait) {
    const Lens lens = LensOf(portrait);
    // The silhouette is 0.7 of the picture's width, centred. Lying straight, crown to heel is
    // the height, and its middle is a little toward the head from the pelvis (world x = 0).
    const double width = body.height / random.Uniform(0.66, 0.74);
    const double distance = width / (2 * lens.tanHalfWidth);
    return Framed(lens, distance, random.Uniform(0.3, 0.45),
                  -0.02 * body.height + random.Uniform(-0.02, 0.02) * width,
                  random.Uniform(0.28, 0.36));
}

std::vector<Keypoints> SceneCamera::Project(const Skeleton& s, double sigma, Random& noise) const {
    const Vec3 hips = (s[kLeftHip] + s[kRightHip]) * 0.5;
    const double hipDepth = hips.z + distance;
    std::vector<Keypoints> out(kLandmarkCount);
    for (int i = 0; i < kLandmarkCount; ++i) {
        const Vec3 p = s[i];
        const double depth = p.z + distance;
        double x = ((p.x - this->x) / depth - tanLeft) / (tanRight - tanLeft);
        double y = ((p.y - height) / depth - tanBottom) / (tanTop - tanBottom);
        double z = (depth - hipDepth) / ((tanRight - tanLeft) * hipDepth);
        // The same noise in metres on every axis, in each axis' own units.
        x += noise.Normal() * sigma / ((tanRight - tanLeft) * hipDepth);
        y += noise.Normal() * sigma / ((tanTop - tanBottom) * hipDepth);
        z += noise.Normal() * sigma / ((tanRight - tanLeft) * hipDepth);
        const int label = LabelOf(i);
        Keypoints& k = out[label];
        k.x = static_cast<float>(mirrored ? 1 - x : x);
        k.y = static_cast<float>(y);
        k.z = static_cast<float>(z);
        const bool inside = x >= 0 && x <= 1 && y >= 0 && y <= 1;
        k.score = inside ? 0.99f : 0.5f;
        k.name = std::string(kLandmarkNames[label]);
    }
    return out;
}

}  // namespace sprout::motion
