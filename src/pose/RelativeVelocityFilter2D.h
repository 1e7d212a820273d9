// A RelativeVelocityFilter per axis of a 2-D value, all with the same window, scale and mode.
#pragma once

#include <cstddef>

#include "src/pose/RelativeVelocityFilter.h"
#include "src/pose/Vector2.h"

namespace sprout {

class RelativeVelocityFilter2D {
  public:
    RelativeVelocityFilter2D(size_t windowSize, float velocityScale,
                             RelativeVelocityFilter::DistanceEstimationMode distanceMode);

    Vector2 Apply(double newTimestamp, float valueScale, Vector2 value);

    // The per-axis velocity scales as one vector.
    Vector2 VelocityScale() const;
    void SetVelocityScale(Vector2 scale);

    const RelativeVelocityFilter& X() const { return x_; }
    const RelativeVelocityFilter& Y() const { return y_; }

  private:
    RelativeVelocityFilter x_;
    RelativeVelocityFilter y_;
};

}  // namespace sprout
