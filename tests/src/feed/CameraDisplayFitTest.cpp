/*
 * Checks that a camera picture is scaled by one factor to fit a 960 by 540 display, with offsets
 * of half the shown size, and that sizes without area give no result.
 */
#include "src/feed/CameraDisplayFit.h"

#include <gtest/gtest.h>

namespace sprout {
namespace {

struct FitCase {
    const char* name;
    int width;
    int height;
    float shownWidth;
    float shownHeight;
    float scale;
};

TEST(CameraDisplayFit, FitsThePictureInto960By540) {
    // The smaller of 960 / width and 540 / height wins. For 1280 by 960 these are 0.75 and 0.5625,
    // so the picture is shown 720 by 540 with offsets 360 and 270.
    const FitCase cases[] = {
        {"16:9 fills both sides", 1920, 1080, 960, 540, 0.5f},
        {"4:3 fills the height", 1280, 960, 720, 540, 0.5625f},
        {"wider than 16:9 fills the width", 2560, 1080, 960, 405, 0.375f},
        {"portrait fills the height", 1080, 1920, 303.75f, 540, 0.28125f},
        {"small pictures are enlarged", 480, 270, 960, 540, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = FitCameraDisplay(c.width, c.height);
        ASSERT_TRUE(fit.has_value());
        EXPECT_FLOAT_EQ(fit->shownWidth, c.shownWidth);
        EXPECT_FLOAT_EQ(fit->shownHeight, c.shownHeight);
        EXPECT_FLOAT_EQ(fit->offSetX, c.shownWidth / 2);
        EXPECT_FLOAT_EQ(fit->offSetY, c.shownHeight / 2);
        EXPECT_FLOAT_EQ(fit->scale, c.scale);
    }
}

TEST(CameraDisplayFit, RefusesAPictureWithoutArea) {
    // Either side being zero is enough for refusal, and so is a negative one.
    const int sizes[][2] = {{0, 0}, {1280, 0}, {0, 720}, {-1280, 720}};
    for (const auto& size : sizes)
        EXPECT_FALSE(FitCameraDisplay(size[0], size[1]).has_value()) << size[0] << "x" << size[1];
}

}  // namespace
}  // namespace sprout
