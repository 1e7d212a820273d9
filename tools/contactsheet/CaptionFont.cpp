#include "tools/contactsheet/CaptionFont.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/ui/Utf8.h"

namespace sprout::contactsheet {

namespace log = engine::log;

std::unique_ptr<CaptionFont> CaptionFont::Open(const std::string& path, int pixels) {
    // A collection holds several faces; the Simplified Chinese one draws Chinese as the child
    // reads it. Other fonts have face 0 only.
    for (long face = 0; face < 16; ++face) {
        TTF_Font* font = TTF_OpenFontIndex(path.c_str(), pixels, face);
        if (!font)
            break;
        const char* family = TTF_FontFaceFamilyName(font);
        if (family && std::string_view(family).ends_with(" SC"))
            return std::make_unique<CaptionFont>(font);
        TTF_CloseFont(font);
    }
    TTF_Font* font = TTF_OpenFontIndex(path.c_str(), pixels, 0);
    if (!font) {
        log::Error("contactsheet: cannot open the font {}: {}", path, TTF_GetError());
        return nullptr;
    }
    return std::make_unique<CaptionFont>(font);
}

CaptionFont::~CaptionFont() {
    TTF_CloseFont(font_);
}

int CaptionFont::Width(const std::string& text) const {
    int w = 0;
    int h = 0;
    return TTF_SizeUTF8(font_, text.c_str(), &w, &h) == 0 ? w : 0;
}

Surface CaptionFont::Render(const std::string& text, int maxWidth, SDL_Color color) const {
    if (text.empty())
        return nullptr;
    std::string shown = text;
    // Drop characters from the end until the rest and the ellipsis fit.
    for (size_t keep = engine::ui::utf8::Count(text); Width(shown) > maxWidth && keep > 0;) {
        --keep;
        shown = text.substr(0, engine::ui::utf8::PrefixBytes(text, keep)) + "…";
    }
    Surface surface(TTF_RenderUTF8_Blended(font_, shown.c_str(), color));
    if (!surface)
        log::Error("contactsheet: cannot draw the caption '{}': {}", text, TTF_GetError());
    return surface;
}

}  // namespace sprout::contactsheet
