/*
 * Hands each component, with the shared timestamp and value scale, to its own one-dimensional
 * filter, so speed on one axis does not change the smoothing of the other.
 */
#include "src/pose/RelativeVelocityFilter2D.h"

namespace sprout {

RelativeVelocityFilter2D::RelativeVelocityFilter2D(
    size_t windowSize, float velocityScale,
    RelativeVelocityFilter::DistanceEstimationMode distanceMode)
    : x_(windowSize, velocityScale, distanceMode), y_(windowSize, velocityScale, distanceMode) {}

Vector2 RelativeVelocityFilter2D::Apply(double newTimestamp, float valueScale, Vector2 value) {
    const float x = x_.Apply(newTimestamp, valueScale, value.x);
    const float y = y_.Apply(newTimestamp, valueScale, value.y);
    return {x, y};
}

Vector2 RelativeVelocityFilter2D::VelocityScale() const {
    return {x_.VelocitySacle(), y_.VelocitySacle()};
}

// Takes effect at the next Apply; windows and last values are kept.
void RelativeVelocityFilter2D::SetVelocityScale(Vector2 scale) {
    x_.SetVelocitySacle(scale.x);
    y_.SetVelocitySacle(scale.y);
}

}  // namespace sprout
