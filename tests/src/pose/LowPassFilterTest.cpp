/*
 * Checks an exponential low-pass filter, whose output is alpha * value + (1 - alpha) * previous
 * output. The first value has no predecessor and passes unchanged. Steps run in order on one
 * filter, since each output feeds the next.
 */
#include "src/pose/LowPassFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace sprout {
namespace {

struct Step {
    float value;
    float expected;
};

TEST(LowPassFilterTest, FirstValuePassesThenOutputsBlend) {
    struct Case {
        float alpha;
        std::vector<Step> steps;
    };
    // Alpha 1 has no memory and returns its input, while alpha 0 holds the first value. With 0.5
    // the output closes half the gap each time: -2, 0, 1, 1.5.
    const std::vector<Case> cases = {
        // 0.25 * 20 + 0.75 * 10 = 12.5; 0.25 * 0 + 0.75 * 12.5 = 9.375.
        {0.25f, {{10, 10}, {20, 12.5f}, {0, 9.375f}}},
        {1.0f, {{3, 3}, {-4, -4}, {7, 7}}},
        {0.0f, {{3, 3}, {-4, 3}, {7, 3}}},
        {0.5f, {{-2, -2}, {2, 0}, {2, 1}, {2, 1.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        LowPassFilter filter(c.alpha);
        EXPECT_FALSE(filter.IsInitialized());
        for (const Step& step : c.steps) {
            EXPECT_FLOAT_EQ(filter.Apply(step.value), step.expected);
            EXPECT_TRUE(filter.IsInitialized());
            EXPECT_FLOAT_EQ(filter.RawValue(), step.value);
            EXPECT_FLOAT_EQ(filter.StoredValue(), step.expected);
        }
    }
}

TEST(LowPassFilterTest, ApplyWithAlphaStoresItForLaterCalls) {
    LowPassFilter filter(1.0f);
    // The first value passes whatever the alpha.
    EXPECT_FLOAT_EQ(filter.Apply(8, 0.5f), 8);
    EXPECT_FLOAT_EQ(filter.Alpha(), 0.5f);
    EXPECT_FLOAT_EQ(filter.Apply(4, 0.25f), 7);  // 0.25 * 4 + 0.75 * 8
    EXPECT_FLOAT_EQ(filter.Alpha(), 0.25f);
    EXPECT_FLOAT_EQ(filter.Apply(3), 6);  // 0.25 * 3 + 0.75 * 7
}

}  // namespace
}  // namespace sprout
