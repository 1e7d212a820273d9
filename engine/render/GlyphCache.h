// Glyphs of one font face (SDL2_ttf), rasterised once per code point and pixel size into atlas
// pages (1024 × 1024 textures, white ink with coverage as alpha, tinted when drawn), so text that
// does not change is never rasterised again. The default face is Noto Sans CJK SC from Debian's
// fonts-noto-cjk: simplified and traditional Chinese and Latin from one font.
//
// Pages are filled shelf by shelf. When all kMaxPages are full, the glyphs that do not fit are
// reported without ink for the rest of the frame and the cache is emptied at the next BeginFrame
// (Generation() then changes, so layouts holding glyphs know to lay out again).
//
// Main thread only. Errors: a font that cannot be opened leaves the cache without a font
// (Ready() false, logged once); a code point the font lacks is logged once and drawn as the
// font's missing-glyph box.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/SdlPointers.h"

namespace engine::render {

inline constexpr const char* kDefaultFontFile =
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct FontFace {
    std::filesystem::path file = kDefaultFontFile;
    int index = 2;  // in a collection; Noto Sans CJK: 2 = SC. A single-face file uses 0.
};

struct Glyph {
    SDL_Texture* page = nullptr;  // nullptr: nothing to draw (a space)
    SDL_Rect source{};            // the ink box in the page
    int offsetX = 0;              // the ink box's left edge from the pen position
    int offsetY = 0;              // the ink box's top from the line's top
    int advance = 0;
    bool provided = true;  // false: the font lacks it (its missing-glyph box)
};

struct FontMetrics {
    int height = 0;  // one line's cell
    int ascent = 0;
    int lineSkip = 0;  // from one line's top to the next
};

class GlyphCache {
  public:
    static constexpr int kMaxPixelSize = 512;
    static constexpr int kPageSize = 1024;
    static constexpr size_t kMaxPages = 8;

    GlyphCache(SDL_Renderer* renderer, FontFace face = {});
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    bool Ready() const { return font_ != nullptr; }
    const FontFace& Face() const { return face_; }

    // Call once per frame before any Find: empties full pages (see above).
    void BeginFrame();
    // The glyph at `pixelSize` (clamped to 1..kMaxPixelSize); nullptr without a font. Valid until
    // Generation() changes.
    const Glyph* Find(char32_t codePoint, int pixelSize);
    FontMetrics Metrics(int pixelSize);

    std::uint64_t Generation() const { return generation_; }
    std::uint64_t Rasterised() const { return rasterised_; }
    size_t PageCount() const { return pages_.size(); }
    size_t GlyphCount() const { return glyphs_.size(); }

  private:
    struct Page {
        TexturePtr texture;
        int shelfX = 0;
        int shelfY = 0;
        int shelfHeight = 0;
    };

    void SetSize(int pixelSize);
    Glyph Rasterise(char32_t codePoint);
    bool Place(int width, int height, Page*& page, SDL_Point& at);

    SDL_Renderer* renderer_;
    FontFace face_;
    bool ttfStarted_ = false;
    FontPtr font_;
    int size_ = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<int, FontMetrics> metrics_;
    std::vector<Page> pages_;
    std::unordered_set<char32_t> warnedMissing_;
    bool full_ = false;
    bool warnedFull_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t rasterised_ = 0;
};

}  // namespace engine::render
