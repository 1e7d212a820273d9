// Landmark smoothing for one coordinate: a low-pass filter whose alpha grows with the value's
// recent speed (relative to the body's size, via valueScale), so a still landmark is held steady
// and a moving one follows quickly. Timestamps are seconds and must increase; an older or equal
// one is logged and its value passed through. No allocation after construction.
#pragma once

#include <cstddef>

#include "src/pose/LowPassFilter.h"
#include "src/pose/RingBuffer.h"

namespace sprout {

class RelativeVelocityFilter {
  public:
    enum class DistanceEstimationMode {
        // The previous value is taken at the scale it was seen with.
        LegacyTransition = 0,
        // Both values are taken at the current scale.
        ForceCurrentScale = 1,
    };

    struct WindowElement {
        float distance = 0;
        double duration = 0;
    };

    RelativeVelocityFilter(size_t windowSize, float velocityScale,
                           DistanceEstimationMode distanceMode);

    float Apply(double newTimestamp, float valueScale, float value);

    float VelocitySacle() const { return velocityScale_; }
    void SetVelocitySacle(float velocityScale) { velocityScale_ = velocityScale; }

    DistanceEstimationMode DistanceMode() const { return distanceMode_; }
    size_t MaxWindowSize() const { return maxWindowSize_; }
    size_t WindowCount() const { return windows_.Size(); }
    // Oldest first.
    const WindowElement& Window(size_t index) const { return windows_[index]; }
    float LastValue() const { return lastValue_; }
    float LastValueScale() const { return lastValueScale_; }
    double LastTimestamp() const { return lastTimestamp_; }
    const LowPassFilter& LowPass() const { return lowPassFilter_; }

  private:
    // The window reaches back at most this long per element it holds (one frame at 30 fps).
    static constexpr double kAssumedMaxDuration = 1.0 / 30.0;

    float lastValue_ = 0;
    float lastValueScale_ = 1;
    // -1: no sample yet.
    double lastTimestamp_ = -1;
    size_t maxWindowSize_;
    RingBuffer<WindowElement> windows_;
    LowPassFilter lowPassFilter_{1.0f};
    float velocityScale_;
    DistanceEstimationMode distanceMode_;
};

}  // namespace sprout
