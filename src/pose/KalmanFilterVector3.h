// A scalar-gain Kalman smoother of a 3-D point (one variance shared by the three axes). The
// estimate starts at (0, 0, 0), so the first outputs converge towards the measurements.
#pragma once

#include <optional>

#include "src/pose/Vector3.h"

namespace sprout {

class KalmanFilterVector3 {
  public:
    static constexpr float DEFAULT_Q = 1e-6f;
    static constexpr float DEFAULT_R = 0.01f;
    static constexpr float DEFAULT_P = 1.0f;

    KalmanFilterVector3() : KalmanFilterVector3(DEFAULT_Q, DEFAULT_R) {}
    // q: process noise; r: measurement noise.
    KalmanFilterVector3(float q, float r) : q_(q), r_(r) {}

    // A given newQ / newR replaces q / r before the step.
    Vector3 Update(Vector3 measurement, std::optional<float> newQ = std::nullopt,
                   std::optional<float> newR = std::nullopt);

    float Q() const { return q_; }
    float R() const { return r_; }
    float P() const { return p_; }
    float K() const { return k_; }
    Vector3 X() const { return x_; }

  private:
    float q_;
    float r_;
    float p_ = DEFAULT_P;
    Vector3 x_;
    float k_ = 0;
};

}  // namespace sprout
