// The sparse 1x1 convolution against a direct dense sum, over pixel counts around the tile size,
// channel counts with and without 8-wide blocks, inputs wider than a chunk, and one or several
// threads (splitting tiles, and output channels when tiles are few).
#include "tflite/SparseConv1x1.h"

#include "tflite/ops/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace tflite {
namespace {

// Builds a random filter with a chosen share of zeros, runs the sparse convolution on it and
// compares each output with a plain sum over all weights, kept in double. The same data drives
// both sides, so the dense loops also spell out the memory layout the kernel must follow. A last
// test covers the function that measures how sparse a filter is.
struct Case {
    const char* name;
    std::size_t pixels, in, out;
    double zeros;
    bool bias;
    bool relu6;
    std::size_t threads;
};

const Case kCases[] = {
    {"one_pixel", 1, 8, 16, 0.75, true, false, 1},
    {"one_tile", 32, 24, 16, 0.75, true, true, 1},
    {"tile_and_tail", 33, 16, 24, 0.75, false, false, 1},
    {"odd_channels", 45, 13, 7, 0.6, true, true, 1},
    {"all_zero_filter", 40, 8, 8, 1.0, true, false, 1},
    {"threads_share_the_tiles", 200, 40, 48, 0.75, true, true, 3},
    {"more_threads_than_tiles", 20, 16, 8, 0.75, true, false, 4},
    {"threads_split_output_channels", 40, 16, 48, 0.75, true, true, 4},
    {"uneven_channel_groups", 17, 24, 30, 0.75, true, false, 4},
    {"wide_input_in_chunks", 49, 300, 24, 0.75, true, true, 2},
};

class SparseConv1x1Test : public ::testing::TestWithParam<Case> {};

TEST_P(SparseConv1x1Test, MatchesTheDenseSum) {
    const Case& c = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The filter is laid out by output channel, then input channel; input and output go by pixel,
    // then channel. Without a bias the vector stays empty, and that is what the kernel receives.
    std::vector<float> filter(c.out * c.in), bias(c.bias ? c.out : 0), input(c.pixels * c.in);
    // unit draws from [0, 1), so zeros = 1.0 clears every weight and 0.75 clears about three in
    // four.
    for (float& w : filter)
        w = unit(random) < c.zeros ? 0.0f : value(random);
    for (float& b : bias)
        b = value(random);
    for (float& x : input)
        x = value(random);
    // Infinite limits turn the clamp into a no-op, so the cases with and without RELU6 share one
    // path.
    const float lo = c.relu6 ? 0.0f : -std::numeric_limits<float>::infinity();
    const float hi = c.relu6 ? 6.0f : std::numeric_limits<float>::infinity();

    // The pool is declared before conv, so it is destroyed after the kernel that was given its
    // handle.
    ops::ThreadPool pool(c.threads);
    SparseConv1x1 conv(c.pixels, c.in, c.out, filter, bias, lo, hi, pool.Handle());
    // The expected count comes from the filter itself, as the share of zeros is only a
    // probability.
    EXPECT_EQ(
        conv.NonZeroCount(),
        static_cast<std::size_t>(filter.size() - std::count(filter.begin(), filter.end(), 0.0f)));
    // Sentinels past the end catch writes outside the output.
    std::vector<float> output(c.pixels * c.out + 8, -99.0f);
    const float* inputs[] = {input.data()};
    ASSERT_TRUE(conv.Run(inputs, output.data()).IsOk());
    for (std::size_t p = 0; p < c.pixels; ++p) {
        for (std::size_t o = 0; o < c.out; ++o) {
            double sum = c.bias ? bias[o] : 0.0;
            for (std::size_t i = 0; i < c.in; ++i)
                sum += static_cast<double>(filter[o * c.in + i]) * input[p * c.in + i];
            // A sum of -1.5 becomes 0 and 7.2 becomes 6 under RELU6. The tolerance uses the sum
            // before clamping, because float rounding grows with it: a sum of 50 allows 0.005.
            const double expected = std::min<double>(std::max<double>(sum, lo), hi);
            EXPECT_NEAR(output[p * c.out + o], expected, 1e-4 * std::max(1.0, std::abs(sum)))
                << c.name << " pixel " << p << " channel " << o;
        }
    }
    for (std::size_t k = c.pixels * c.out; k < output.size(); ++k)
        EXPECT_EQ(output[k], -99.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, SparseConv1x1Test, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty filter gives 0 instead of dividing by zero, and -0.0 counts as a zero, which makes
// three of four in the last line. These fractions are exact in binary, so EXPECT_EQ is fine.
TEST(SparseConv1x1, ZeroFraction) {
    EXPECT_EQ(SparseConv1x1::ZeroFraction(std::vector<float>{}), 0.0);
    EXPECT_EQ(SparseConv1x1::ZeroFraction(std::vector<float>{0, 1, 0, 2}), 0.5);
    EXPECT_EQ(SparseConv1x1::ZeroFraction(std::vector<float>{-0.0f, 0, 0, 3}), 0.75);
}

}  // namespace
}  // namespace tflite
