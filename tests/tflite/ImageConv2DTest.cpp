// The first-layer convolution against the reference CONV_2D: the pose models' shape (3x3, stride
// 2, RGB → 24, VALID after an explicit pad), SAME borders, every supported width of output
// channels, one and four input channels, maps narrower than one pixel group, dilation and threads
// splitting the rows.
#include "tflite/ImageConv2D.h"

#include "tests/tflite/ConvCase.h"

#include <gtest/gtest.h>

namespace tflite {
namespace {

using testing::ConvCase;

const ConvCase kCases[] = {
    {"pose_first_layer", 34, 34, 3, 24, 3, 3, 2, 1, ops::Padding::Valid, true,
     ops::Activation::Relu6, 1},
    {"same_borders_stride_two", 17, 23, 3, 24, 3, 3, 2, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"eight_outputs", 9, 40, 3, 8, 3, 3, 1, 1, ops::Padding::Same, true, ops::Activation::None, 1},
    {"sixteen_outputs_one_input", 11, 29, 1, 16, 5, 5, 1, 1, ops::Padding::Same, false,
     ops::Activation::Relu6, 1},
    {"thirty_two_outputs_four_inputs", 8, 19, 4, 32, 3, 3, 1, 1, ops::Padding::Valid, true,
     ops::Activation::None, 1},
    {"narrower_than_a_group", 6, 5, 3, 24, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 1},
    {"dilation_two", 12, 30, 3, 16, 3, 3, 1, 2, ops::Padding::Same, true, ops::Activation::Relu6,
     1},
    {"threads_split_rows", 41, 37, 3, 24, 3, 3, 2, 1, ops::Padding::Valid, true,
     ops::Activation::Relu6, 4},
    {"more_threads_than_rows", 4, 26, 3, 24, 3, 3, 1, 1, ops::Padding::Same, true,
     ops::Activation::None, 15},
};

class ImageConv2DTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ImageConv2DTest, MatchesTheReferenceConvolution) {
    const ConvCase& c = GetParam();
    ASSERT_TRUE(ImageConv2D::Supports(c.in, c.out));
    testing::ExpectMatchesReferenceConv<ImageConv2D>(c);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ImageConv2DTest, ::testing::ValuesIn(kCases),
                         testing::ConvCaseName);

TEST(ImageConv2DSupports, FewInputsAndWholeVectorsOfOutputs) {
    EXPECT_TRUE(ImageConv2D::Supports(3, 24));
    EXPECT_TRUE(ImageConv2D::Supports(1, 8));
    EXPECT_TRUE(ImageConv2D::Supports(ImageConv2D::kMaxInChannels, ImageConv2D::kMaxOutChannels));
    EXPECT_FALSE(ImageConv2D::Supports(ImageConv2D::kMaxInChannels + 1, 24));
    EXPECT_FALSE(ImageConv2D::Supports(3, 12));
    EXPECT_FALSE(ImageConv2D::Supports(3, ImageConv2D::kMaxOutChannels + 8));
    EXPECT_FALSE(ImageConv2D::Supports(0, 8));
}

}  // namespace
}  // namespace tflite
