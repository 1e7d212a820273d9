// The caption face of the contact sheet: a TrueType or collection file (the Simplified Chinese
// face of a Noto Sans CJK collection, so Chinese captions draw), at a pixel size. Needs
// TTF_Init.
#pragma once

#include <SDL2/SDL_pixels.h>
#include <SDL2/SDL_ttf.h>

#include <memory>
#include <string>

#include "tools/contactsheet/Resample.h"

namespace sprout::contactsheet {

class CaptionFont {
  public:
    static constexpr const char* kDefaultPath =
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

    // Null (logged) when the file cannot be opened as a font.
    static std::unique_ptr<CaptionFont> Open(const std::string& path, int pixels);
    // Takes ownership of an open font.
    explicit CaptionFont(TTF_Font* font) : font_(font) {}
    ~CaptionFont();
    CaptionFont(const CaptionFont&) = delete;
    CaptionFont& operator=(const CaptionFont&) = delete;

    // `text` drawn in `color`, cut at a character with "…" so it is at most `maxWidth` wide;
    // null for an empty text or when drawing fails (logged).
    Surface Render(const std::string& text, int maxWidth, SDL_Color color) const;

  private:
    int Width(const std::string& text) const;

    TTF_Font* font_;
};

}  // namespace sprout::contactsheet
