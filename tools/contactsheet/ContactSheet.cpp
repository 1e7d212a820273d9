/*
 * Builds the sheet in memory and saves it as the last step. The pictures are loaded first because
 * the layout is computed from their sizes; the layout then gives the font size and every rectangle
 * to draw in. Each cell gets its box, the scaled picture and a caption.
 */
#include "tools/contactsheet/ContactSheet.h"

#include <SDL2/SDL_image.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "tools/contactsheet/SheetLayout.h"

namespace sprout::contactsheet {

namespace log = engine::log;

namespace {

constexpr SDL_Color kBackground{38, 38, 38, 255};
// Darker than the background, so the cell stays visible around a picture that does not fill it.
constexpr SDL_Color kImageBox{20, 20, 20, 255};
constexpr SDL_Color kInk{235, 235, 235, 255};

Surface LoadRgba(const std::string& path) {
    Surface loaded(IMG_Load(path.c_str()));
    if (!loaded) {
        log::Error("contactsheet: cannot read {}: {}", path, IMG_GetError());
        return nullptr;
    }
    // Every picture is brought to the pixel format that the sheet also uses, whatever the file
    // held.
    Surface rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba)
        log::Error("contactsheet: cannot convert {}: {}", path, SDL_GetError());
    return rgba;
}

void Fill(SDL_Surface& sheet, const PixelRect& r, SDL_Color c) {
    SDL_Rect rect{r.x, r.y, r.width, r.height};
    SDL_FillRect(&sheet, &rect, SDL_MapRGBA(sheet.format, c.r, c.g, c.b, c.a));
}

std::string CaptionOf(const SheetOptions& options, size_t index) {
    // With three inputs and two captions, index 2 falls through to the file name. An empty caption
    // within the list is returned as it is, and that picture then shows no text.
    if (index < options.captions.size())
        return options.captions[index];
    return std::filesystem::path(options.inputs[index]).filename().string();
}

}  // namespace

bool WriteContactSheet(const SheetOptions& options, const std::string& output) {
    std::vector<Surface> pictures;
    std::vector<PixelSize> sizes;
    for (const auto& input : options.inputs) {
        pictures.push_back(LoadRgba(input));
        // One unreadable picture ends the whole job, before anything is drawn.
        if (!pictures.back())
            return false;
        sizes.push_back({pictures.back()->w, pictures.back()->h});
    }
    auto layout = SheetLayout::Make(sizes, options.columns, options.width);
    if (!layout) {
        log::Error("contactsheet: {} pictures do not fit {} columns in {} pixels",
                   options.inputs.size(), options.columns, options.width);
        return false;
    }
    auto font = CaptionFont::Open(options.font, layout->FontPixels());
    if (!font)
        return false;
    PixelSize size = layout->Sheet();
    Surface sheet(
        SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!sheet) {
        log::Error("contactsheet: cannot make a {}x{} sheet: {}", size.width, size.height,
                   SDL_GetError());
        return false;
    }
    // Paints the full sheet first, so gaps between cells are opaque background.
    Fill(*sheet, {0, 0, size.width, size.height}, kBackground);
    for (size_t i = 0; i < pictures.size(); ++i) {
        int index = static_cast<int>(i);
        Fill(*sheet, layout->ImageBox(index), kImageBox);
        PixelRect fit = layout->Fitted(index);
        Surface scaled = Resample(*pictures[i], fit.width, fit.height);
        // SDL writes the clipped rectangle back into its destination argument, so the blit gets a
        // copy of its own.
        SDL_Rect at{fit.x, fit.y, fit.width, fit.height};
        if (!scaled || SDL_BlitSurface(scaled.get(), nullptr, sheet.get(), &at) != 0) {
            log::Error("contactsheet: cannot place {}: {}", options.inputs[i], SDL_GetError());
            return false;
        }
        PixelRect box = layout->CaptionBox(index);
        // Leaves 4 pixels free on each side: a box 200 wide allows 192 of text, and a caption 150
        // wide starts 25 pixels in. A null caption is skipped and does not fail the sheet.
        if (Surface caption = font->Render(CaptionOf(options, i), box.width - 8, kInk)) {
            SDL_Rect c{box.x + (box.width - caption->w) / 2, box.y + (box.height - caption->h) / 2,
                       caption->w, caption->h};
            SDL_BlitSurface(caption.get(), nullptr, sheet.get(), &c);
        }
    }
    // The output path is first touched here, so the failures above leave an existing file as it
    // was.
    if (IMG_SavePNG(sheet.get(), output.c_str()) != 0) {
        log::Error("contactsheet: cannot write {}: {}", output, IMG_GetError());
        return false;
    }
    log::Info("contactsheet: {} pictures in {} columns, {}x{}, written to {}", pictures.size(),
              layout->Columns(), size.width, size.height, output);
    return true;
}

}  // namespace sprout::contactsheet
