/*
 * Each update grows the variance by q, derives the gain from it and moves the estimate that
 * fraction towards the measurement.
 */
#include "src/pose/KalmanFilterVector3.h"

namespace sprout {

Vector3 KalmanFilterVector3::Update(Vector3 measurement, std::optional<float> newQ,
                                    std::optional<float> newR) {
    if (newQ && *newQ != q_)
        q_ = *newQ;
    if (newR && *newR != r_)
        r_ = *newR;

    const float predicted = p_ + q_;
    // With the defaults the first gain is 1.000001 / 1.010001, about 0.99.
    k_ = predicted / (predicted + r_);
    p_ = r_ * predicted / (predicted + r_);
    x_ = x_ + (measurement - x_) * k_;
    return x_;
}

}  // namespace sprout
