// Runs the contactsheet command on three one-colour pictures it writes first, then reads the
// sheet back: its size, each picture's colour where the layout puts it, ink in each caption
// strip (Chinese ones too) and none where no picture is.
#include <SDL2/SDL_image.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/apps/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tools/contactsheet/Resample.h"
#include "tools/contactsheet/SheetLayout.h"

namespace sprout::contactsheet {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Picture {
    const char* name;
    int width;
    int height;
    Rgb colour;
};

const Picture kPictures[] = {
    {"red.png", 40, 30, {220, 30, 30}},
    {"green.png", 30, 40, {30, 200, 60}},
    {"blue.png", 80, 40, {40, 60, 230}},
};

bool WritePicture(const Picture& p, const std::string& path) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_RGBA32));
    return s &&
           SDL_FillRect(s.get(), nullptr,
                        SDL_MapRGBA(s->format, p.colour.r, p.colour.g, p.colour.b, 255)) == 0 &&
           IMG_SavePNG(s.get(), path.c_str()) == 0;
}

Rgb PixelAt(const SDL_Surface& s, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * 4;
    return {p[0], p[1], p[2]};
}

// Pixels of `r` that differ from its top-left corner (the strip's background).
int Ink(const SDL_Surface& s, const PixelRect& r) {
    Rgb background = PixelAt(s, r.x, r.y);
    int count = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x)
            count += PixelAt(s, x, y) == background ? 0 : 1;
    }
    return count;
}

int RunTool(const std::vector<std::string>& args, std::string* err = nullptr) {
    test::ChildProcess child(SPROUT_CONTACTSHEET_BINARY, args, {});
    EXPECT_TRUE(child.Started());
    auto code = child.WaitForExit(std::chrono::seconds(60));
    if (err)
        *err = child.Stderr();
    return code.value_or(-1);
}

TEST(ContactSheet, TilesEveryPictureWithItsCaption) {
    testing::TempFolder folder;
    std::vector<std::string> args{(folder.Path() / "sheet.png").string()};
    std::vector<PixelSize> sizes;
    for (const auto& p : kPictures) {
        std::string path = (folder.Path() / p.name).string();
        ASSERT_TRUE(WritePicture(p, path)) << SDL_GetError();
        args.push_back(path);
        sizes.push_back({p.width, p.height});
    }
    // The first two captions from the list (Chinese), the third from its file name.
    folder.Write("captions.txt", "红色 红\n绿色\n");
    for (const char* option : {"--columns", "2", "--width", "400", "--captions"})
        args.emplace_back(option);
    args.push_back((folder.Path() / "captions.txt").string());
    std::string err;
    ASSERT_EQ(RunTool(args, &err), 0) << err;

    Surface loaded(IMG_Load((folder.Path() / "sheet.png").c_str()));
    ASSERT_TRUE(loaded) << IMG_GetError();
    Surface sheet(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    auto layout = SheetLayout::Make(sizes, 2, 400);
    ASSERT_TRUE(layout);
    ASSERT_EQ(sheet->w, layout->Sheet().width);
    ASSERT_EQ(sheet->h, layout->Sheet().height);
    for (int i = 0; i < 3; ++i) {
        PixelRect fit = layout->Fitted(i);
        // Inside the fitted rect, one pixel in from each corner and at the centre.
        const int points[][2] = {{fit.x + 1, fit.y + 1},
                                 {fit.x + fit.width - 2, fit.y + fit.height - 2},
                                 {fit.x + fit.width / 2, fit.y + fit.height / 2}};
        for (const auto& pt : points)
            EXPECT_EQ(PixelAt(*sheet, pt[0], pt[1]), kPictures[i].colour) << kPictures[i].name;
        EXPECT_GT(Ink(*sheet, layout->CaptionBox(i)), 20) << kPictures[i].name;
    }
    // The fourth cell is empty, and the letterbox above the blue picture is not blue.
    PixelRect empty = layout->ImageBox(1);
    empty.y = layout->ImageBox(2).y;
    EXPECT_EQ(Ink(*sheet, empty), 0);
    PixelRect box = layout->ImageBox(2);
    EXPECT_NE(PixelAt(*sheet, box.x + 5, box.y + 2), kPictures[2].colour);
}

TEST(ContactSheet, RefusesWithoutWritingAnything) {
    testing::TempFolder folder;
    std::string red = (folder.Path() / "red.png").string();
    ASSERT_TRUE(WritePicture(kPictures[0], red));
    std::string out = (folder.Path() / "out.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {"no pictures", {out}, 2},
        {"unknown option", {out, red, "--rows", "2"}, 2},
        {"columns not a number", {out, red, "--columns", "two"}, 2},
        {"width missing", {out, red, "--width"}, 2},
        {"missing picture", {out, red, (folder.Path() / "none.png").string()}, 1},
        {"too narrow", {out, red, red, "--columns", "2", "--width", "60"}, 1},
        {"no such font", {out, red, "--font", (folder.Path() / "none.ttc").string()}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool(c.args), c.code) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

}  // namespace
}  // namespace sprout::contactsheet
