// Lays out a text in a box: UTF-8 decoded into code points (malformed bytes count as one each, as
// Text counts them), lines broken at the box's width (after spaces, between CJK characters except
// before closing or after opening punctuation, inside a word only when it is wider than a line),
// explicit "\n" breaks, lines that do not fit the box's height dropped (the first line always
// stays), then aligned horizontally per line and vertically as a block.
//
// The whole text is laid out once, so drawing the first N glyphs (a typewriter) never moves a
// glyph. Units are pixels at the glyphs' raster size, from the box's top-left, y down. Building
// again reuses the buffers (no allocation for a text no longer than before).
// Main thread only (the glyph cache rasterises on first use).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/GlyphCache.h"
#include "engine/ui/Text.h"

namespace engine::render {

struct PlacedGlyph {
    const Glyph* glyph = nullptr;  // has a page (ink)
    int x = 0;                     // the ink box's top-left in the box
    int y = 0;
    int index = 0;  // the code point's position in the text
};

struct TextBox {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const TextBox&, const TextBox&) = default;
};

class TextLayout {
  public:
    struct Line {
        int begin = 0;  // code point indices, end exclusive
        int end = 0;
        int width = 0;  // without the spaces it ends with
    };

    // Lays out the first `maxCodePoints` code points of `text`.
    void Build(GlyphCache& glyphs, std::string_view text, int pixelSize, TextBox box,
               ui::TextAlignment alignment, int maxCodePoints);

    // Glyphs with ink, in text order.
    std::span<const PlacedGlyph> Glyphs() const { return placed_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // Code points in the text (all of them, also past maxCodePoints).
    int CodePointCount() const { return codePoints_; }
    // Lines cut because they did not fit the box's height.
    int DroppedLines() const { return droppedLines_; }

    std::span<const Line> Lines() const { return lines_; }

  private:
    std::vector<char32_t> text_;
    std::vector<const Glyph*> glyphs_;
    std::vector<Line> lines_;
    std::vector<PlacedGlyph> placed_;
    int codePoints_ = 0;
    int droppedLines_ = 0;
};

// Decodes UTF-8 into `out` (cleared first), at most `max` code points; returns how many the whole
// text has. A malformed sequence gives U+FFFD for its lead byte's length, the way Text counts.
int DecodeUtf8(std::string_view text, std::vector<char32_t>& out, int max);

}  // namespace engine::render
