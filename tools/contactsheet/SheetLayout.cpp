/*
 * Works out the measures of a contact sheet once, then derives each rectangle from them on
 * request. Make checks the input and fixes the column count, cell width, image height and caption
 * height, in that order, because each depends on the ones before. Cell turns an index into a grid
 * position, ImageBox and CaptionBox split that cell in two, and Fitted places a picture inside its
 * image box. The sheet height in Make and the row step in Cell use the same sum, so the two must
 * change together.
 */
#include "tools/contactsheet/SheetLayout.h"

#include <algorithm>
#include <cmath>

namespace sprout::contactsheet {

std::optional<SheetLayout> SheetLayout::Make(const std::vector<PixelSize>& pictures, int columns,
                                             int sheetWidth) {
    if (pictures.empty() || columns < 0)
        return std::nullopt;
    double aspect = 0;  // height over width of the tallest picture
    for (const auto& p : pictures) {
        // Besides refusing empty pictures, this keeps the divisions by width here and by both
        // sides in Fitted away from zero.
        if (p.width <= 0 || p.height <= 0)
            return std::nullopt;
        aspect = std::max(aspect, static_cast<double>(p.height) / p.width);
    }
    int count = static_cast<int>(pictures.size());
    // The rounded-up square root makes the grid at least as wide as it is tall: 10 pictures get 4
    // columns and 3 rows.
    if (columns == 0)
        columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    // More columns than pictures would only leave empty cells and narrow the used ones. With at
    // least one picture the result is also at least 1, so the divisions below are valid.
    columns = std::min(columns, count);
    SheetLayout layout;
    layout.pictures_ = pictures;
    layout.columns_ = columns;
    // A row of n cells has n + 1 gaps, counting both edges. For a sheet 1000 wide with 5 columns
    // this is (1000 - 96) / 5 = 180, and the 4 pixels left over widen the right margin.
    layout.cellWidth_ = (sheetWidth - kGap * (columns + 1)) / columns;
    if (layout.cellWidth_ < kMinCellWidth)
        return std::nullopt;
    // The tallest aspect ratio sets the height of all image boxes, so pictures of other shapes
    // leave spare room that Fitted splits evenly.
    layout.imageHeight_ = static_cast<int>(std::lround(layout.cellWidth_ * aspect));
    // The font follows the cell width between fixed limits: a cell 230 wide gets 16 pixels, and so
    // a caption strip of 16 * 3 / 2 + 4 = 28.
    layout.fontPixels_ = std::clamp(layout.cellWidth_ / 14, 12, 28);
    layout.captionHeight_ = layout.fontPixels_ * 3 / 2 + 4;
    // Division rounded up, so a partly filled last row still gets its full height.
    int rows = (count + columns - 1) / columns;
    layout.sheet_ = {sheetWidth,
                     kGap + rows * (layout.imageHeight_ + layout.captionHeight_ + kGap)};
    return layout;
}

// The index counts along the rows and must lie between 0 and the number of pictures less one; with
// 4 columns, index 6 is column 2 of row 1.
PixelRect SheetLayout::Cell(int index) const {
    int column = index % columns_;
    int row = index / columns_;
    return {kGap + column * (cellWidth_ + kGap),
            kGap + row * (imageHeight_ + captionHeight_ + kGap), cellWidth_,
            imageHeight_ + captionHeight_};
}

PixelRect SheetLayout::ImageBox(int index) const {
    PixelRect cell = Cell(index);
    return {cell.x, cell.y, cell.width, imageHeight_};
}

PixelRect SheetLayout::CaptionBox(int index) const {
    PixelRect cell = Cell(index);
    return {cell.x, cell.y + imageHeight_, cell.width, captionHeight_};
}

PixelRect SheetLayout::Fitted(int index) const {
    PixelRect box = ImageBox(index);
    const PixelSize& p = pictures_.at(static_cast<size_t>(index));
    // The smaller ratio lets both sides fit. A 400 × 300 picture in a 200 × 200 box scales by 0.5
    // to 200 × 150 and starts 25 pixels down.
    double scale = std::min(static_cast<double>(box.width) / p.width,
                            static_cast<double>(box.height) / p.height);
    // A very long, thin picture can round to zero on its short side; one pixel keeps the rectangle
    // from being empty.
    int w = std::max(1, static_cast<int>(std::lround(p.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(p.height * scale)));
    return {box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h};
}

}  // namespace sprout::contactsheet
