/*
 * Checks the arithmetic that turns picture sizes, a column count and a sheet width into
 * rectangles, without loading or drawing a picture. Make yields a result that tests false when it
 * refuses the input, so the tests that read a layout assert it first.
 */
#include "tools/contactsheet/SheetLayout.h"

#include <gtest/gtest.h>

namespace sprout::contactsheet {
namespace {

TEST(SheetLayout, CellsFillRowsFromTheTopLeft) {
    // 3 pictures, 2 columns in 400 px: cells (400 - 3 × 16) / 2 = 176 wide; the tallest picture
    // (3:4) makes image boxes 235 tall (176 × 4/3 rounded); font 176 / 14 = 12, captions 22.
    auto layout = SheetLayout::Make({{40, 30}, {30, 40}, {80, 40}}, 2, 400);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Sheet().width, 400);
    // One gap on top, then each row adds its image box, caption and gap: 16 + 2 * 273 = 562. The
    // second row thus starts at 16 + 273 = 289.
    EXPECT_EQ(layout->Sheet().height, 16 + 2 * (235 + 22 + 16));
    EXPECT_EQ(layout->FontPixels(), 12);
    struct Case {
        int index;
        PixelRect image;
        PixelRect caption;
        PixelRect fitted;
    };
    const Case cases[] = {
        // 40×30 → 176×132, centred in 235: (235 - 132) / 2 = 51.
        {0, {16, 16, 176, 235}, {16, 251, 176, 22}, {16, 67, 176, 132}},
        // 30×40 fills its box exactly.
        {1, {208, 16, 176, 235}, {208, 251, 176, 22}, {208, 16, 176, 235}},
        // 80×40 → 176×88, (235 - 88) / 2 = 73 down from the second row's top at 289.
        {2, {16, 289, 176, 235}, {16, 524, 176, 22}, {16, 362, 176, 88}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout->ImageBox(c.index), c.image) << c.index;
        EXPECT_EQ(layout->CaptionBox(c.index), c.caption) << c.index;
        EXPECT_EQ(layout->Fitted(c.index), c.fitted) << c.index;
    }
}

TEST(SheetLayout, ColumnsDefaultToANearSquareGridAndNeverExceedThePictures) {
    struct Case {
        int pictures;
        int columns;
        int expected;
    };
    // A column count of 0 asks for the default, the square root of the number of pictures rounded
    // up: 5 gives 3 and 10 gives 4. The last case asks for 5 columns but has two pictures, so it
    // gets 2.
    const Case cases[] = {{1, 0, 1}, {3, 0, 2}, {4, 0, 2}, {5, 0, 3}, {10, 0, 4}, {2, 5, 2}};
    for (const auto& c : cases) {
        std::vector<PixelSize> pictures(static_cast<size_t>(c.pictures), PixelSize{16, 9});
        auto layout = SheetLayout::Make(pictures, c.columns, 1920);
        ASSERT_TRUE(layout) << c.pictures;
        EXPECT_EQ(layout->Columns(), c.expected) << c.pictures << " pictures";
    }
}

// An empty list and a picture without width are refused outright. The other two cases bracket the
// narrowest cell: three 16 px gaps leave 52 px for two cells at width 100, and 64 px at width 112.
TEST(SheetLayout, RefusesWhatCannotBeLaidOut) {
    EXPECT_FALSE(SheetLayout::Make({}, 0, 1920));
    EXPECT_FALSE(SheetLayout::Make({{0, 10}}, 0, 1920));
    EXPECT_FALSE(SheetLayout::Make({{10, 10}, {10, 10}}, 2, 100));  // cells of 26 px
    EXPECT_TRUE(SheetLayout::Make({{10, 10}, {10, 10}}, 2, 112));   // cells of 32 px
}

}  // namespace
}  // namespace sprout::contactsheet
