/*
 * Turns a code point and pixel size into a Glyph that points at ink in an atlas texture. Find
 * looks in glyphs_ first; on a miss it sets the font size, then Rasterise renders the glyph, trims
 * it to its ink and asks Place for room before uploading it. Results without ink are stored too,
 * so a glyph that found no room stays blank until glyphs_ is cleared. When Place runs out of room
 * it only sets full_; BeginFrame does the emptying, so textures already handed out stay valid for
 * the rest of the frame.
 */
#include "engine/render/GlyphCache.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine::render {

namespace {

constexpr int kPadding = 1;  // keeps neighbours out of a glyph that is drawn scaled (linear)

// The ink's bounding box in a rendered ARGB8888 glyph; empty for a blank one.
SDL_Rect InkBox(const SDL_Surface& surface) {
    // The box starts inside out, so the first inked pixel sets all four edges, and x1 still at -1
    // after the loop means no ink.
    int x0 = surface.w, y0 = surface.h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface.pixels) + static_cast<size_t>(y) * surface.pitch);
        for (int x = 0; x < surface.w; ++x) {
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return {0, 0, 0, 0};
    // Both edges are inclusive: ink in columns 3 to 7 is 7 - 3 + 1 = 5 wide.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

GlyphCache::GlyphCache(SDL_Renderer* renderer, FontFace face)
    : renderer_(renderer), face_(std::move(face)) {
    if (TTF_Init() != 0) {
        log::Error("Text is not drawn: SDL_ttf did not start: {}", TTF_GetError());
        return;
    }
    ttfStarted_ = true;
    const std::string file = face_.file.string();
    font_.reset(TTF_OpenFontIndex(file.c_str(), 36, face_.index));
    // A single-face file has no face at a higher index, so a failed open is tried again with face
    // 0.
    if (!font_ && face_.index != 0)
        font_.reset(TTF_OpenFontIndex(file.c_str(), 36, 0));
    if (!font_) {
        log::Error("Font file {} cannot be opened ({}); texts are not drawn", file, TTF_GetError());
        return;
    }
    size_ = 36;
    TTF_SetFontHinting(font_.get(), TTF_HINTING_LIGHT);
}

GlyphCache::~GlyphCache() {
    // Members are destroyed after this body, so the font is closed by hand before TTF_Quit. The
    // page textures belong to renderer_, which has to outlive the cache.
    glyphs_.clear();
    pages_.clear();
    font_.reset();
    if (ttfStarted_)
        TTF_Quit();
}

void GlyphCache::BeginFrame() {
    if (!full_)
        return;
    full_ = false;
    // Glyphs go together with the pages because they hold raw pointers to the page textures;
    // metrics_ stays, as it depends on the font alone.
    glyphs_.clear();
    pages_.clear();
    ++generation_;
}

void GlyphCache::SetSize(int pixelSize) {
    if (pixelSize != size_) {
        TTF_SetFontSize(font_.get(), pixelSize);
        size_ = pixelSize;
    }
}

FontMetrics GlyphCache::Metrics(int pixelSize) {
    if (!font_)
        return {};
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    auto it = metrics_.find(pixelSize);
    if (it != metrics_.end())
        return it->second;
    SetSize(pixelSize);
    FontMetrics m{TTF_FontHeight(font_.get()), TTF_FontAscent(font_.get()),
                  TTF_FontLineSkip(font_.get())};
    m.lineSkip = std::max(m.lineSkip, 1);
    metrics_.emplace(pixelSize, m);
    return m;
}

const Glyph* GlyphCache::Find(char32_t codePoint, int pixelSize) {
    if (!font_)
        return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Size in the high half, code point in the low: "A" (0x41) at 36 pixels (0x24) gives
    // 0x2400000041.
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | codePoint;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end())
        return &it->second;
    // Rasterise takes no size and uses the one the font is set to, so this comes first.
    SetSize(pixelSize);
    // unordered_map keeps its elements in place when it grows, so pointers returned earlier
    // survive this insert.
    return &glyphs_.emplace(key, Rasterise(codePoint)).first->second;
}

Glyph GlyphCache::Rasterise(char32_t codePoint) {
    Glyph glyph;
    TTF_Font* font = font_.get();
    glyph.provided = TTF_GlyphIsProvided32(font, codePoint) != 0;
    if (!glyph.provided && warnedMissing_.insert(codePoint).second)
        log::Warning("Font {} has no glyph for U+{:04X}; its missing-glyph box is drawn",
                     face_.file.string(), static_cast<std::uint32_t>(codePoint));
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codePoint, &minX, &maxX, &minY, &maxY, &advance) != 0)
        return glyph;
    // Set before the returns below, so text keeps its spacing even where no ink can be drawn.
    glyph.advance = advance;
    if (codePoint < 0x21 || codePoint == 0x3000)
        return glyph;  // spaces and controls leave no ink
    SurfacePtr surface(TTF_RenderGlyph32_Blended(font, codePoint, SDL_Color{255, 255, 255, 255}));
    if (!surface)
        return glyph;
    ++rasterised_;
    const SDL_Rect ink = InkBox(*surface);
    if (ink.w == 0)
        return glyph;
    Page* page = nullptr;
    SDL_Point at{};
    if (!Place(ink.w + 2 * kPadding, ink.h + 2 * kPadding, page, at))
        return glyph;
    glyph.source = {at.x + kPadding, at.y + kPadding, ink.w, ink.h};
    // Points at the first pixel of the ink box, 4 bytes per pixel; the upload keeps the whole
    // surface's pitch, which steps over the trimmed margins.
    const auto* first = static_cast<const Uint8*>(surface->pixels) +
                        static_cast<size_t>(ink.y) * surface->pitch + ink.x * 4;
    SDL_UpdateTexture(page->texture.get(), &glyph.source, first, surface->pitch);
    glyph.page = page->texture.get();
    // The rendered glyph starts at the pen, or left of it for ink that reaches back (a "j").
    glyph.offsetX = std::min(minX, 0) + ink.x;
    glyph.offsetY = ink.y;
    return glyph;
}

bool GlyphCache::Place(int width, int height, Page*& page, SDL_Point& at) {
    if (width > kPageSize || height > kPageSize)
        return false;
    for (Page& p : pages_) {
        // At shelfX 1010 a width of 20 would end at 1030, past 1024, so a new shelf opens at
        // shelfY + shelfHeight.
        if (p.shelfX + width > kPageSize) {  // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + height <= kPageSize) {
            at = {p.shelfX, p.shelfY};
            p.shelfX += width;
            // Only a page's lowest shelf takes glyphs, so it can grow taller without running into
            // another.
            p.shelfHeight = std::max(p.shelfHeight, height);
            page = &p;
            return true;
        }
    }
    if (pages_.size() >= kMaxPages) {
        full_ = true;
        if (!warnedFull_) {
            warnedFull_ = true;
            log::Warning("Glyph pages are full ({} of {} × {}); the glyph cache starts afresh",
                         kMaxPages, kPageSize, kPageSize);
        }
        return false;
    }
    TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize));
    if (!texture) {
        log::Error("No glyph page: {}", SDL_GetError());
        // Handled like full pages: the next BeginFrame empties the cache, and glyphs left blank
        // here get another try.
        full_ = true;
        return false;
    }
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    // Pages start transparent: linear filtering at a glyph's edge reads its padding.
    std::vector<Uint32> clear(static_cast<size_t>(kPageSize) * kPageSize, 0);
    SDL_UpdateTexture(texture.get(), nullptr, clear.data(), kPageSize * 4);
    pages_.push_back({std::move(texture), 0, 0, 0});
    page = &pages_.back();
    at = {0, 0};
    page->shelfX = width;
    page->shelfHeight = height;
    return true;
}

}  // namespace engine::render
