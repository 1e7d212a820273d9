/*
 * Runs three independent one-dimensional filters on the same timestamp and value scale, so a
 * landmark moving along one axis stays strongly smoothed on the other two.
 */
#include "src/pose/RelativeVelocityFilter3D.h"

namespace sprout {

RelativeVelocityFilter3D::RelativeVelocityFilter3D(
    size_t windowSize, float velocityScale,
    RelativeVelocityFilter::DistanceEstimationMode distanceMode)
    : x_(windowSize, velocityScale, distanceMode),
      y_(windowSize, velocityScale, distanceMode),
      z_(windowSize, velocityScale, distanceMode) {}

// The axes share their timestamps, so one that does not advance is refused by all three and logged
// three times.
Vector3 RelativeVelocityFilter3D::Apply(double newTimestamp, float valueScale, Vector3 value) {
    const float x = x_.Apply(newTimestamp, valueScale, value.x);
    const float y = y_.Apply(newTimestamp, valueScale, value.y);
    const float z = z_.Apply(newTimestamp, valueScale, value.z);
    return {x, y, z};
}

Vector3 RelativeVelocityFilter3D::VelocityScale() const {
    return {x_.VelocitySacle(), y_.VelocitySacle(), z_.VelocitySacle()};
}

void RelativeVelocityFilter3D::SetVelocityScale(Vector3 scale) {
    x_.SetVelocitySacle(scale.x);
    y_.SetVelocitySacle(scale.y);
    z_.SetVelocitySacle(scale.z);
}

}  // namespace sprout
