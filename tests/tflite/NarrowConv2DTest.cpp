// The narrow convolution against the reference CONV_2D: the segmentation head's shape, borders
// with SAME padding, maps narrower than one 8-pixel group, stride, dilation, several output
// channels, wide input channels and threads splitting the rows.
#include "tflite/NarrowConv2D.h"

#include "tests/tflite/ConvCase.h"

#include <gtest/gtest.h>

namespace tflite {
namespace {

using testing::ConvCase;

// Runs every shape in the table through the narrow convolution and through the reference one, and
// expects the same output. Each shape must pass Supports, so a new entry needs input channels in a
// multiple of 8 and no more outputs than kMaxOutChannels. A separate test pins that channel rule
// at its edges.
const ConvCase kCases[] = {
    {"segmentation_head", 64, 64, 8, 1, 3, 3, 1, 1, ops::Padding::Same, true, ops::Activation::None,
     1},
    {"narrower_than_a_group", 5, 7, 8, 1, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"valid_padding_and_tail", 9, 21, 16, 2, 3, 3, 1, 1, ops::Padding::Valid, false,
     ops::Activation::Relu6, 1},
    {"stride_two", 17, 40, 8, 3, 3, 3, 2, 1, ops::Padding::Same, true, ops::Activation::None, 1},
    {"dilation_two", 12, 30, 8, 1, 3, 3, 1, 2, ops::Padding::Same, true, ops::Activation::Relu6, 1},
    {"wide_kernel_four_outputs", 10, 33, 24, 4, 5, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"one_by_one", 3, 19, 8, 1, 1, 1, 1, 1, ops::Padding::Valid, true, ops::Activation::None, 1},
    {"threads_split_rows", 37, 45, 8, 1, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::Relu6, 4},
    {"more_threads_than_rows", 3, 26, 16, 2, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 15},
};

class NarrowConv2DTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(NarrowConv2DTest, MatchesTheReferenceConvolution) {
    const ConvCase& c = GetParam();
    // Stops the case before the comparison when the kernel does not take these channel counts, so
    // a bad table entry shows up as such and not as a numeric mismatch.
    ASSERT_TRUE(NarrowConv2D::Supports(c.in, c.out));
    testing::ExpectMatchesReferenceConv<NarrowConv2D>(c);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NarrowConv2DTest, ::testing::ValuesIn(kCases),
                         testing::ConvCaseName);

// Each refusal changes one side only: 12 and 3 inputs fail with a single output, so the input
// count is the cause, and kMaxOutChannels + 1 outputs fail with 8 inputs, which are accepted two
// lines earlier.
TEST(NarrowConv2DSupports, FewOutputsOverWholeVectorsOfInputs) {
    EXPECT_TRUE(NarrowConv2D::Supports(8, 1));
    EXPECT_TRUE(NarrowConv2D::Supports(32, NarrowConv2D::kMaxOutChannels));
    EXPECT_FALSE(NarrowConv2D::Supports(8, NarrowConv2D::kMaxOutChannels + 1));
    EXPECT_FALSE(NarrowConv2D::Supports(12, 1));
    EXPECT_FALSE(NarrowConv2D::Supports(3, 1));
}

}  // namespace
}  // namespace tflite
