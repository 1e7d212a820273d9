/*
 * Measures speed as summed distance over summed time, taking the newest step plus stored earlier
 * steps, and converts it into the alpha given to the low-pass filter.
 */
#include "src/pose/RelativeVelocityFilter.h"

#include <cmath>

#include "engine/core/Log.h"

namespace sprout {

RelativeVelocityFilter::RelativeVelocityFilter(size_t windowSize, float velocityScale,
                                               DistanceEstimationMode distanceMode)
    : maxWindowSize_(windowSize),
      windows_(windowSize),
      velocityScale_(velocityScale),
      distanceMode_(distanceMode) {}

float RelativeVelocityFilter::Apply(double newTimestamp, float valueScale, float value) {
    // Returns before any state changes, so a rejected sample leaves the window and the last value
    // as they were; past this point duration is positive.
    if (newTimestamp <= lastTimestamp_) {
        engine::log::Warning("New timestamp is equal or less than the last one.");
        return value;
    }

    float alpha = 1;
    if (lastTimestamp_ != -1) {
        const float distance = distanceMode_ == DistanceEstimationMode::LegacyTransition
                                   ? valueScale * value - lastValue_ * lastValueScale_
                                   : (value - lastValue_) * valueScale;
        const double duration = newTimestamp - lastTimestamp_;

        float cumulativeDistance = distance;
        double cumulativeDuration = duration;
        // The newest step counts too: with 4 stored elements the limit is 5/30 s, about 0.167 s.
        const double limit = static_cast<double>(windows_.Size() + 1) * kAssumedMaxDuration;
        for (size_t i = 0; i < windows_.Size(); ++i) {
            const WindowElement& element = windows_[i];
            if (cumulativeDuration + element.duration > limit)
                break;
            cumulativeDistance += element.distance;
            cumulativeDuration += element.duration;
        }
        const auto velocity = static_cast<float>(cumulativeDistance / cumulativeDuration);
        // No motion gives alpha 0; a velocity scale of 10 at speed 0.1 gives 1 - 1/2 = 0.5.
        alpha = 1 - 1 / (1 + velocityScale_ * std::abs(velocity));
        // Stored after the sum, or this step would count twice.
        windows_.Push({distance, duration});
    }

    lastValue_ = value;
    lastValueScale_ = valueScale;
    lastTimestamp_ = newTimestamp;
    return lowPassFilter_.Apply(value, alpha);
}

}  // namespace sprout
