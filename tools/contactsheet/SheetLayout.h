// Where each picture and its caption go on a contact sheet: a grid of equal cells, filled row by
// row from the top left, with a gap around every cell. Each cell is an image box (as wide as the
// cell, as tall as the tallest picture's aspect ratio needs) above a caption strip. Pixels, y down.
#pragma once

#include <optional>
#include <vector>

namespace sprout::contactsheet {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

class SheetLayout {
  public:
    static constexpr int kGap = 16;
    // Cells narrower than this cannot show a picture or a caption.
    static constexpr int kMinCellWidth = 32;

    // `pictures` gives each picture's size; `columns` 0 picks a near-square grid. Nothing when
    // there are no pictures, a picture is empty or `sheetWidth` leaves cells too narrow.
    static std::optional<SheetLayout> Make(const std::vector<PixelSize>& pictures, int columns,
                                           int sheetWidth);

    PixelSize Sheet() const { return sheet_; }
    int Columns() const { return columns_; }
    int FontPixels() const { return fontPixels_; }
    PixelRect ImageBox(int index) const;
    PixelRect CaptionBox(int index) const;
    // The picture scaled to fit its image box at its own aspect ratio, centred in it.
    PixelRect Fitted(int index) const;

  private:
    PixelRect Cell(int index) const;

    std::vector<PixelSize> pictures_;
    PixelSize sheet_;
    int columns_ = 1;
    int cellWidth_ = 0;
    int imageHeight_ = 0;
    int captionHeight_ = 0;
    int fontPixels_ = 0;
};

}  // namespace sprout::contactsheet
