/*
 * Checks the vector Kalman filter against its scalar formulas. Each Update predicts p' = P + Q,
 * takes the gain k = p' / (p' + R), moves the estimate by k toward the measurement and stores the
 * new P. One gain serves x, y and z, and the state carries over between calls, so the order of
 * updates matters.
 */
#include "src/pose/KalmanFilterVector3.h"

#include <gtest/gtest.h>

#include <vector>

namespace sprout {
namespace {

TEST(KalmanFilterVector3Test, ConstructorsAndStartState) {
    EXPECT_FLOAT_EQ(KalmanFilterVector3::DEFAULT_Q, 1e-6f);
    EXPECT_FLOAT_EQ(KalmanFilterVector3::DEFAULT_R, 0.01f);
    EXPECT_FLOAT_EQ(KalmanFilterVector3::DEFAULT_P, 1.0f);

    const KalmanFilterVector3 defaults;
    EXPECT_FLOAT_EQ(defaults.Q(), KalmanFilterVector3::DEFAULT_Q);
    EXPECT_FLOAT_EQ(defaults.R(), KalmanFilterVector3::DEFAULT_R);
    EXPECT_FLOAT_EQ(defaults.P(), 1);
    EXPECT_EQ(defaults.X(), (Vector3{0, 0, 0}));

    const KalmanFilterVector3 custom(1e-5f, 1e-4f);
    EXPECT_FLOAT_EQ(custom.Q(), 1e-5f);
    EXPECT_FLOAT_EQ(custom.R(), 1e-4f);
    EXPECT_FLOAT_EQ(custom.P(), 1);
}

// P starts at 1, far above R = 1e-4, so the gain is almost 1. The estimate starts at zero, which
// makes the first output simply k times the measurement: 0.4 becomes about 0.39996.
TEST(KalmanFilterVector3Test, CameraFeedSettingsTrustTheFirstMeasurement) {
    KalmanFilterVector3 filter(1e-5f, 1e-4f);
    const Vector3 measurement{0.4f, -0.6f, 2};
    const Vector3 out = filter.Update(measurement);
    // p' = 1.00001, k = 1.00001 / 1.00011.
    const double k = 1.00001 / 1.00011;
    EXPECT_NEAR(filter.K(), 0.9999f, 1e-5f);
    EXPECT_NEAR(filter.K(), k, 1e-6);
    EXPECT_NEAR(filter.P(), 1e-4 * 1.00001 / 1.00011, 1e-9);
    EXPECT_NEAR(out.x, 0.4 * k, 1e-6);
    EXPECT_NEAR(out.y, -0.6 * k, 1e-6);
    EXPECT_NEAR(out.z, 2 * k, 1e-6);
    EXPECT_EQ(filter.X(), out);
}

TEST(KalmanFilterVector3Test, SequenceMatchesTheScalarRecursion) {
    const std::vector<Vector3> measurements = {
        {1, 2, 3}, {1.5f, 2, 2.5f}, {0.5f, 2.5f, 3}, {1, 1, 1}, {1, 1, 1}};
    KalmanFilterVector3 filter;
    double p = 1;
    double x[3] = {0, 0, 0};
    const double q = 1e-6;
    const double r = 0.01;
    for (const Vector3 m : measurements) {
        const double predicted = p + q;
        const double k = predicted / (predicted + r);
        // The same as (1 - k) * predicted. In the first step predicted is 1.000001, k about
        // 0.990099 and p about 0.0099, so later measurements weigh much less.
        p = r * predicted / (predicted + r);
        const double mm[3] = {m.x, m.y, m.z};
        for (int i = 0; i < 3; ++i)
            x[i] += (mm[i] - x[i]) * k;
        const Vector3 out = filter.Update(m);
        EXPECT_NEAR(filter.K(), k, 1e-5);
        EXPECT_NEAR(out.x, x[0], 1e-5);
        EXPECT_NEAR(out.y, x[1], 1e-5);
        EXPECT_NEAR(out.z, x[2], 1e-5);
    }
}

TEST(KalmanFilterVector3Test, OptionalNoiseValuesReplaceQAndR) {
    KalmanFilterVector3 filter;
    filter.Update({1, 1, 1}, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(filter.Q(), 0.5f);
    EXPECT_FLOAT_EQ(filter.R(), 0.25f);
    // p' = 1.5, k = 1.5 / 1.75, p = 0.25 * 1.5 / 1.75.
    EXPECT_FLOAT_EQ(filter.K(), 1.5f / 1.75f);
    EXPECT_FLOAT_EQ(filter.P(), 0.25f * 1.5f / 1.75f);

    // Only the given one changes; omitted ones keep the last values.
    filter.Update({1, 1, 1}, std::nullopt, 1.0f);
    EXPECT_FLOAT_EQ(filter.Q(), 0.5f);
    EXPECT_FLOAT_EQ(filter.R(), 1.0f);
    // With no noise arguments the values of the earlier calls stay in force; the defaults do not
    // return.
    filter.Update({1, 1, 1});
    EXPECT_FLOAT_EQ(filter.Q(), 0.5f);
    EXPECT_FLOAT_EQ(filter.R(), 1.0f);
}

}  // namespace
}  // namespace sprout
