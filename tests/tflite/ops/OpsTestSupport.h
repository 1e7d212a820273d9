// Helpers shared by the kernel tests: seeded data, creation that fails the test, comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tflite/ops/KernelFactory.h"

namespace tflite::ops::testing {

inline std::vector<float> RandomData(std::int64_t count, std::uint32_t seed, float lo = -1.0f,
                                     float hi = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> data(static_cast<std::size_t>(count));
    for (float& x : data)
        x = dist(rng);
    return data;
}

// Returns the kernel, or null after recording the creation error as a test failure.
inline std::unique_ptr<Kernel> Create(KernelResult result) {
    if (!result.IsOk()) {
        ADD_FAILURE() << "creation failed: " << result.Message();
        return nullptr;
    }
    return std::move(result).Value();
}

inline std::vector<float> RunKernel(Kernel& kernel, const std::vector<const float*>& inputs,
                                    std::int64_t outputCount) {
    std::vector<float> out(static_cast<std::size_t>(outputCount),
                           std::numeric_limits<float>::quiet_NaN());
    const Status status = kernel.Run(inputs, out.data());
    EXPECT_TRUE(status.IsOk()) << status.Message();
    return out;
}

// |a - b| <= atol + rtol * |b| element by element; reports the first few misses.
inline void ExpectClose(const std::vector<float>& actual, const std::vector<float>& expected,
                        float atol, float rtol) {
    ASSERT_EQ(actual.size(), expected.size());
    int misses = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const float bound = atol + rtol * std::fabs(expected[i]);
        if (!(std::fabs(actual[i] - expected[i]) <= bound)) {
            if (++misses <= 5) {
                ADD_FAILURE() << "element " << i << ": " << actual[i] << " vs expected "
                              << expected[i] << " (bound " << bound << ")";
            }
        }
    }
    EXPECT_EQ(misses, 0) << "of " << actual.size() << " elements";
}

inline void ExpectExactlyEqual(const std::vector<float>& actual,
                               const std::vector<float>& expected) {
    ExpectClose(actual, expected, 0.0f, 0.0f);
}

}  // namespace tflite::ops::testing
