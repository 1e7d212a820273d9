/*
 * Checks the conversion of 16-bit floats to 32-bit, first on chosen values at the edges of the
 * format, then on all finite bit patterns against the arithmetic definition. Infinities, NaNs and
 * the sign of zero are covered by the first test alone.
 */
#include "tflite/model/Half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tflite {
namespace {

TEST(HalfToFloat, KnownValues) {
    struct Case {
        std::uint16_t half;
        float expected;
    };
    // 0x3555 has exponent 13 and mantissa 341, so it is 2^-2 · (1 + 341/1024) = 0.333251953125.
    const Case cases[] = {
        {0x0000, 0.0f},
        {0x3c00, 1.0f},
        {0xc000, -2.0f},
        {0x3800, 0.5f},
        {0x3555, 0.333251953125f},
        {0x7bff, 65504.0f},                 // largest finite
        {0x0400, 6.103515625e-05f},         // smallest normal, 2^-14
        {0x0001, 5.9604644775390625e-08f},  // smallest subnormal, 2^-24
        {0x03ff, 6.0975551605224609e-05f},  // largest subnormal, 1023 · 2^-24
        {0x7c00, std::numeric_limits<float>::infinity()},
        {0xfc00, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HalfToFloat(c.half), c.expected) << std::hex << c.half;
    // Negative zero compares equal to zero, so its sign has to be checked separately.
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000)));
    EXPECT_EQ(HalfToFloat(0x8000), 0.0f);
    // NaN is unequal to itself, which rules out EXPECT_EQ. 0xfc01 is one bit away from negative
    // infinity, 0xfc00.
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7e00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0xfc01)));
}

// Every finite half against the definition: (-1)^s · 2^(e-15) · (1 + m/1024), or
// 2^-14 · m/1024 for e = 0.
TEST(HalfToFloat, EveryFiniteValueMatchesTheDefinition) {
    // The counter is wider than 16 bits because a uint16_t would wrap after 0xffff and the loop
    // would not end.
    for (std::uint32_t h = 0; h <= 0xffff; ++h) {
        const int sign = (h >> 15) & 1;
        const int exponent = (h >> 10) & 0x1f;
        const int mantissa = h & 0x3ff;
        if (exponent == 0x1f)
            continue;
        const double magnitude = exponent == 0 ? std::ldexp(mantissa / 1024.0, -14)
                                               : std::ldexp(1.0 + mantissa / 1024.0, exponent - 15);
        const double expected = sign ? -magnitude : magnitude;
        // A double represents each finite half exactly, so the comparison needs no tolerance.
        ASSERT_EQ(static_cast<double>(HalfToFloat(static_cast<std::uint16_t>(h))), expected)
            << std::hex << h;
    }
}

}  // namespace
}  // namespace tflite
