/*
 * Checks the anchor generator against lists built here by separate loops or worked out by hand.
 * Each layout test fills an Options, builds the expected anchors in the order the generator must
 * emit them (map by map, row by row, cell by cell, then by anchor within a cell) and compares the
 * lists element by element. Equality of anchors is tolerant, so rounded decimals can serve as
 * expected values; the first test pins that tolerance, on which the later comparisons rest.
 */
#include "src/pose/SsdAnchorsCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace sprout {
namespace {

// The person detector's settings.
SsdAnchorsCalculator::Options DetectorOptions() {
    SsdAnchorsCalculator::Options o;
    o.inputSizeWidth = 224;
    o.inputSizeHeight = 224;
    o.minScale = 0.1484375f;
    o.maxScale = 0.75f;
    o.anchorOffsetX = 0.5f;
    o.anchorOffsetY = 0.5f;
    // The tests below shorten strides and leave this at 5; the expected anchors follow the length
    // of strides.
    o.numLayers = 5;
    o.strides = {8, 16, 32, 32, 32};
    o.aspectRatios = {1.0f};
    o.reduceBoxesInLowestLayer = false;
    o.interpolatedScaleAspectRatio = 1.0f;
    o.fixedAnchorSize = true;
    return o;
}

void ExpectAnchors(const std::vector<SsdAnchor>& expected, const std::vector<SsdAnchor>& actual) {
    // A size mismatch leaves this helper at once, so the loop can't index past the shorter list.
    // The calling test still goes on, so a caller that indexes the result itself needs its own
    // size check.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], actual[i])
            << "anchor " << i << ": expected " << expected[i].ToString() << ", got "
            << actual[i].ToString();
}

TEST(SsdAnchorTest, TextFormAndTolerantEquality) {
    EXPECT_EQ((SsdAnchor{0.5f, 0.25f, 1, 2}.ToString()), "(0.5,0.25,1,2)");
    EXPECT_EQ((SsdAnchor{-0.125f, 3, 0.1f, 0}.ToString()), "(-0.125,3,0.1,0)");
    EXPECT_FLOAT_EQ(SsdAnchor::kEpsilon, 1e-5f);

    const SsdAnchor a{0.5f, 0.5f, 1, 1};
    // Each field is off by about 5e-6, half of kEpsilon, and still counts as equal. The two cases
    // after it move one field by 2e-5, which is enough to make the anchors differ.
    EXPECT_EQ(a, (SsdAnchor{0.500005f, 0.499995f, 1.000005f, 0.999995f}));
    EXPECT_NE(a, (SsdAnchor{0.50002f, 0.5f, 1, 1}));
    EXPECT_NE(a, (SsdAnchor{0.5f, 0.5f, 1, 0.99998f}));
}

struct ScaleCase {
    float min;
    float max;
    int index;
    int count;
    float expected;
};

TEST(SsdAnchorsCalculatorTest, CalculateScaleIsLinearInTheStrideIndex) {
    // The scale is min + (max - min) * index / (count - 1): for index 1 of 5, 0.1484375 +
    // 0.6015625 / 4 = 0.298828125. A count of 1 would divide by zero, so the last row expects the
    // midpoint of min and max, 0.375.
    const std::vector<ScaleCase> cases = {
        {0.1484375f, 0.75f, 0, 5, 0.1484375f},
        {0.1484375f, 0.75f, 1, 5, 0.298828125f},
        {0.1484375f, 0.75f, 2, 5, 0.44921875f},
        {0.1484375f, 0.75f, 4, 5, 0.75f},
        {0.1484375f, 0.75f, 5, 5, 0.900390625f},  // the layer after the last, for interpolation
        {0.2f, 0.8f, 1, 2, 0.8f},
        {0.25f, 0.5f, 0, 1, 0.375f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SsdAnchorsCalculator::CalculateScale(c.min, c.max, c.index, c.count),
                    c.expected, 1e-6f)
            << c.index << "/" << c.count;
}

TEST(SsdAnchorsCalculatorTest, DetectorSettingsGive2254AnchorsOnThreeMaps) {
    const auto anchors = SsdAnchorsCalculator::Generate(DetectorOptions());
    ASSERT_EQ(anchors.size(), 2254u);
    // Centre of the first cell of the 28 x 28 map, 0.5 / 28; the last cell of that map is at 27.5
    // / 28 = 0.982143. Width and height are 1 because the detector uses a fixed anchor size.
    EXPECT_EQ(anchors.front(), (SsdAnchor{0.017857f, 0.017857f, 1, 1}));
    EXPECT_EQ(anchors[1567], (SsdAnchor{0.982143f, 0.982143f, 1, 1}));

    // Independent enumeration: per map, row-major cells with a fixed number of anchors each.
    struct Map {
        int size;
        int perCell;
    };
    std::vector<SsdAnchor> expected;
    // Strides 8, 16 and 32 divide 224 into 28, 14 and 7 cells. A layer gives two anchors per cell,
    // one for the single aspect ratio and one interpolated; the three layers of stride 32 share
    // one map, so its cells hold 3 * 2 = 6.
    for (const Map map : {Map{28, 2}, Map{14, 2}, Map{7, 6}}) {
        for (int y = 0; y < map.size; ++y) {
            for (int x = 0; x < map.size; ++x) {
                for (int k = 0; k < map.perCell; ++k)
                    expected.push_back({(x + 0.5f) / map.size, (y + 0.5f) / map.size, 1, 1});
            }
        }
    }
    EXPECT_EQ(expected.size(), 1568u + 392u + 294u);
    ExpectAnchors(expected, anchors);
    EXPECT_EQ(anchors[1568], (SsdAnchor{0.5f / 14, 0.5f / 14, 1, 1}));
    EXPECT_EQ(anchors[1568 + 392], (SsdAnchor{0.5f / 7, 0.5f / 7, 1, 1}));
    EXPECT_EQ(anchors.back(), (SsdAnchor{6.5f / 7, 6.5f / 7, 1, 1}));
}

TEST(SsdAnchorsCalculatorTest, NonFixedSizesFollowScaleAndRatio) {
    // Two merged stride-32 layers on 64 x 64: a 2 x 2 map. Scales 0.25 and 0.5; the
    // interpolated anchors use sqrt(0.25 * 0.5) and, for the last layer, sqrt(0.5 * 1).
    SsdAnchorsCalculator::Options o;
    o.inputSizeWidth = 64;
    o.inputSizeHeight = 64;
    o.minScale = 0.25f;
    o.maxScale = 0.5f;
    o.strides = {32, 32};
    o.aspectRatios = {1.0f, 4.0f};
    o.interpolatedScaleAspectRatio = 1.0f;
    o.fixedAnchorSize = false;

    // A ratio r turns scale s into width s * sqrt(r) and height s / sqrt(r): 0.25 with ratio 4
    // gives 0.5 x 0.125. Each row is one layer, and both rows come out for a cell before the next
    // cell starts.
    const std::vector<std::pair<float, float>> cell = {
        {0.25f, 0.25f}, {0.5f, 0.125f}, {0.353553f, 0.353553f},
        {0.5f, 0.5f},   {1.0f, 0.25f},  {0.707107f, 0.707107f},
    };
    std::vector<SsdAnchor> expected;
    for (float y : {0.25f, 0.75f}) {
        for (float x : {0.25f, 0.75f}) {
            for (const auto& [w, h] : cell)
                expected.push_back({x, y, w, h});
        }
    }
    ExpectAnchors(expected, SsdAnchorsCalculator::Generate(o));

    // A non-positive interpolated ratio leaves the extra anchors out.
    o.interpolatedScaleAspectRatio = 0;
    const auto withoutInterpolated = SsdAnchorsCalculator::Generate(o);
    // Four cells with two layers of two ratios each. Without the interpolated anchor, index 2 is
    // already the second layer's first anchor in the first cell.
    ASSERT_EQ(withoutInterpolated.size(), 16u);
    EXPECT_EQ(withoutInterpolated[2], (SsdAnchor{0.25f, 0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(withoutInterpolated[3], (SsdAnchor{0.25f, 0.25f, 1.0f, 0.25f}));
}

TEST(SsdAnchorsCalculatorTest, ReducedLowestLayerUsesThreeFixedPairs) {
    // 16 x 16 with strides 8 and 16: a 2 x 2 map, then a 1 x 1 map. Scales 0.2 and 0.8.
    SsdAnchorsCalculator::Options o;
    o.inputSizeWidth = 16;
    o.inputSizeHeight = 16;
    o.minScale = 0.2f;
    o.maxScale = 0.8f;
    o.strides = {8, 16};
    o.aspectRatios = {1.0f, 2.0f};
    o.reduceBoxesInLowestLayer = true;
    o.interpolatedScaleAspectRatio = 1.0f;
    o.fixedAnchorSize = false;

    const float r2 = std::sqrt(2.0f);
    // The lowest layer ignores aspectRatios and the interpolated ratio. It takes scale 0.1 at
    // ratio 1, then its own scale 0.2 at ratios 2 and 0.5.
    const std::vector<std::pair<float, float>> lowest = {
        {0.1f, 0.1f}, {0.2f * r2, 0.2f / r2}, {0.2f / r2, 0.2f * r2}};
    std::vector<SsdAnchor> expected;
    for (float y : {0.25f, 0.75f}) {
        for (float x : {0.25f, 0.75f}) {
            for (const auto& [w, h] : lowest)
                expected.push_back({x, y, w, h});
        }
    }
    // The second layer follows the normal rule: 0.8 at ratios 1 and 2, then the interpolated
    // sqrt(0.8 * 1), since the scale after the last layer counts as 1.
    expected.push_back({0.5f, 0.5f, 0.8f, 0.8f});
    expected.push_back({0.5f, 0.5f, 0.8f * r2, 0.8f / r2});
    expected.push_back({0.5f, 0.5f, std::sqrt(0.8f), std::sqrt(0.8f)});
    ExpectAnchors(expected, SsdAnchorsCalculator::Generate(o));
}

TEST(SsdAnchorsCalculatorTest, ExplicitFeatureMapSizesReplaceTheStrideSizes) {
    SsdAnchorsCalculator::Options o = DetectorOptions();
    o.strides = {8, 16};
    // From the strides alone, 224 would give maps of 28 and 14 cells. The lists hold one entry per
    // stride, and width and height differ so that swapped axes would show.
    o.featureMapWidth = {3, 2};
    o.featureMapHeight = {2, 1};
    // Offsets 0 and 1 put the anchors on the left and bottom edges of their cells, so x starts at
    // 0 and y ends at 1.
    o.anchorOffsetX = 0;
    o.anchorOffsetY = 1;

    std::vector<SsdAnchor> expected;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (int k = 0; k < 2; ++k)
                expected.push_back({x / 3.0f, (y + 1) / 2.0f, 1, 1});
        }
    }
    for (int x = 0; x < 2; ++x) {
        for (int k = 0; k < 2; ++k)
            expected.push_back({x / 2.0f, 1, 1, 1});
    }
    ExpectAnchors(expected, SsdAnchorsCalculator::Generate(o));
}

TEST(SsdAnchorsCalculatorTest, MapSizesRoundUpAndAreIndependentPerAxis) {
    SsdAnchorsCalculator::Options o = DetectorOptions();
    o.inputSizeWidth = 20;  // ceil(20 / 8) = 3
    o.inputSizeHeight = 8;  // 1
    o.strides = {8};
    // Turns off the interpolated anchor, leaving one anchor in each of the three cells.
    o.interpolatedScaleAspectRatio = 0;
    const auto anchors = SsdAnchorsCalculator::Generate(o);
    ExpectAnchors({{0.5f / 3, 0.5f, 1, 1}, {1.5f / 3, 0.5f, 1, 1}, {2.5f / 3, 0.5f, 1, 1}},
                  anchors);
}

TEST(SsdAnchorsCalculatorTest, DegenerateAndInvalidOptions) {
    SsdAnchorsCalculator::Options o = DetectorOptions();
    // No strides means no layers, which is an empty result and not an error.
    o.strides = {};
    EXPECT_TRUE(SsdAnchorsCalculator::Generate(o).empty());

    o = DetectorOptions();
    o.strides = {8, 0};
    EXPECT_THROW(SsdAnchorsCalculator::Generate(o), std::invalid_argument);

    o = DetectorOptions();
    // Two sizes for five strides: a list of map sizes that is given but too short is rejected.
    o.featureMapHeight = {28, 14};
    o.featureMapWidth = {28, 14};
    EXPECT_THROW(SsdAnchorsCalculator::Generate(o), std::invalid_argument);
}

}  // namespace
}  // namespace sprout
