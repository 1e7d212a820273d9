#include "engine/render/TextLayout.h"

#include <algorithm>

#include "engine/ui/Utf8.h"

namespace engine::render {

namespace {

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Characters between which a line may break without a space: CJK ideographs, kana, Hangul,
// full-width forms and CJK punctuation.
bool IsWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Never at the start of a line.
bool IsClosing(char32_t c) {
    constexpr std::u32string_view kClosing = U"，。、；：？！）》」』】〕〉’”…·.,;:?!)]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}

// Never at the end of a line.
bool IsOpening(char32_t c) {
    constexpr std::u32string_view kOpening = U"（《「『【〔〈‘“([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Whether a line may break between `a` and `b`.
bool BreakBetween(char32_t a, char32_t b) {
    if (IsClosing(b) || IsOpening(a))
        return false;
    return IsSpace(a) || IsWide(a) || IsWide(b);
}

}  // namespace

int DecodeUtf8(std::string_view text, std::vector<char32_t>& out, int max) {
    out.clear();
    int count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = ui::utf8::SequenceLength(lead);
        if (count < max) {
            char32_t c = 0xFFFD;
            if (length == 1 && lead < 0x80) {
                c = lead;
            } else if (length > 1 && i + length <= text.size()) {
                c = lead & (0x7F >> length);
                bool valid = true;
                for (size_t k = 1; k < length; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    valid &= (next & 0xC0) == 0x80;
                    c = (c << 6) | (next & 0x3F);
                }
                if (!valid || c > 0x10FFFF)
                    c = 0xFFFD;
            }
            out.push_back(c);
        }
        i += length;
    }
    return count;
}

void TextLayout::Build(GlyphCache& glyphs, std::string_view text, int pixelSize, TextBox box,
                       ui::TextAlignment alignment, int maxCodePoints) {
    codePoints_ = DecodeUtf8(text, text_, maxCodePoints);
    lines_.clear();
    placed_.clear();
    droppedLines_ = 0;
    const int n = static_cast<int>(text_.size());
    glyphs_.resize(text_.size());
    for (int i = 0; i < n; ++i)
        glyphs_[i] =
            text_[i] == U'\n' || text_[i] == U'\r' ? nullptr : glyphs.Find(text_[i], pixelSize);
    auto advance = [&](int i) { return glyphs_[i] ? glyphs_[i]->advance : 0; };

    // Greedy line breaking: a line ends at a newline, or before the glyph that would overflow,
    // at the last break opportunity inside the line when there is one.
    int begin = 0;
    while (begin <= n) {
        int width = 0;
        int breakAt = -1;  // the line may end before this index
        int widthAtBreak = 0;
        int i = begin;
        bool hardBreak = false;
        for (; i < n; ++i) {
            if (text_[i] == U'\n') {
                hardBreak = true;
                break;
            }
            if (i > begin && BreakBetween(text_[i - 1], text_[i])) {
                breakAt = i;
                widthAtBreak = width;
            }
            const int next = width + advance(i);
            if (next > box.width && i > begin && !IsSpace(text_[i])) {
                break;
            }
            width = next;
        }
        int end = i;
        if (i < n && !hardBreak && breakAt > begin) {
            end = breakAt;
            width = widthAtBreak;
        }
        // Spaces at the end of a line take no room.
        int trimmed = end;
        while (trimmed > begin && IsSpace(text_[trimmed - 1])) {
            --trimmed;
            width -= advance(trimmed);
        }
        lines_.push_back({begin, end, width});
        if (hardBreak && end == i) {
            begin = i + 1;
            if (begin == n) {
                lines_.push_back({n, n, 0});
                break;
            }
            continue;
        }
        if (end >= n)
            break;
        begin = end;
        while (begin < n && IsSpace(text_[begin]))
            ++begin;  // a wrapped line does not start with the spaces it broke at
        if (begin >= n)
            break;
    }

    const FontMetrics metrics = glyphs.Metrics(pixelSize);
    const int fits = box.height >= metrics.height
                         ? 1 + (box.height - metrics.height) / std::max(metrics.lineSkip, 1)
                         : 1;
    if (static_cast<int>(lines_.size()) > fits) {
        droppedLines_ = static_cast<int>(lines_.size()) - fits;
        lines_.resize(static_cast<size_t>(fits));
    }
    const int blockHeight =
        metrics.height + (static_cast<int>(lines_.size()) - 1) * metrics.lineSkip;
    int top = 0;
    if (alignment.vertical == ui::VerticalAlignment::Middle)
        top = (box.height - blockHeight) / 2;
    else if (alignment.vertical == ui::VerticalAlignment::Bottom)
        top = box.height - blockHeight;

    for (size_t l = 0; l < lines_.size(); ++l) {
        const Line& line = lines_[l];
        int x = 0;
        if (alignment.horizontal == ui::HorizontalAlignment::Center)
            x = (box.width - line.width) / 2;
        else if (alignment.horizontal == ui::HorizontalAlignment::Right)
            x = box.width - line.width;
        // Ink that reaches past the first pen position or the last advance (a "j", an italic
        // overhang) is pulled back inside the box when the line fits.
        int pen = 0, inkLeft = 0, inkRight = 0;
        for (int i = line.begin; i < line.end; ++i) {
            if (const Glyph* g = glyphs_[i]; g && g->page) {
                inkLeft = std::min(inkLeft, pen + g->offsetX);
                inkRight = std::max(inkRight, pen + g->offsetX + g->source.w);
            }
            pen += advance(i);
        }
        if (x + inkRight > box.width)
            x = box.width - inkRight;
        if (x + inkLeft < 0)
            x = -inkLeft;
        const int y = top + static_cast<int>(l) * metrics.lineSkip;
        for (int i = line.begin; i < line.end; ++i) {
            const Glyph* g = glyphs_[i];
            if (!g)
                continue;
            if (g->page)
                placed_.push_back({g, x + g->offsetX, y + g->offsetY, i});
            x += g->advance;
        }
    }
}

}  // namespace engine::render
