// A RelativeVelocityFilter per axis of a 3-D value, all with the same window, scale and mode:
// the landmark stage keeps one per landmark.
#pragma once

#include <cstddef>

#include "src/pose/RelativeVelocityFilter.h"
#include "src/pose/Vector3.h"

namespace sprout {

class RelativeVelocityFilter3D {
  public:
    RelativeVelocityFilter3D(size_t windowSize, float velocityScale,
                             RelativeVelocityFilter::DistanceEstimationMode distanceMode);

    Vector3 Apply(double newTimestamp, float valueScale, Vector3 value);

    // The per-axis velocity scales as one vector.
    Vector3 VelocityScale() const;
    void SetVelocityScale(Vector3 scale);

    const RelativeVelocityFilter& X() const { return x_; }
    const RelativeVelocityFilter& Y() const { return y_; }
    const RelativeVelocityFilter& Z() const { return z_; }

  private:
    RelativeVelocityFilter x_;
    RelativeVelocityFilter y_;
    RelativeVelocityFilter z_;
};

}  // namespace sprout
