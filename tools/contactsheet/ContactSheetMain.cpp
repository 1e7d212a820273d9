// contactsheet OUT.png IN... [--columns N] [--width W] [--captions FILE] [--font FILE]
// Exit codes: 0 written, 1 a picture, the font or the output failed, 2 wrong arguments.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "tools/contactsheet/ContactSheet.h"

namespace {

namespace log = engine::log;
using sprout::contactsheet::SheetOptions;

// Goes to stderr whenever Parse returns a nonzero code, including for a captions file that cannot
// be read.
constexpr const char* kUsage =
    "usage: contactsheet OUT.png IN... [--columns N] [--width W] [--captions FILE] "
    "[--font FILE]\n"
    "  one PNG of every IN picture in a grid, each with its caption (one line of FILE per\n"
    "  picture, else its file name); --width is the sheet's width in pixels (1920)\n";

// The whole text must be a number: "12px" stops early and fails, as do an empty text, a leading
// "+" and a value too large for int.
bool ParseInt(std::string_view text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool ReadCaptions(const std::string& path, std::vector<std::string>& captions) {
    std::ifstream in(path);
    if (!in) {
        log::Error("contactsheet: cannot read the captions {}", path);
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        // Files with CRLF line ends leave a carriage return, which would otherwise become part of
        // the caption.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are kept, so that line n still belongs to picture n. Lines are appended, so
        // a second --captions adds to the first.
        captions.push_back(line);
    }
    return true;
}

// 0 parsed, else the exit code.
int Parse(int argc, char** argv, std::string& output, SheetOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--columns" || arg == "--width") {
            int value = 0;
            // The order matters: argv[++i] is read only once a value is known to exist, and it
            // also steps over that value. The minimum is 1 for --width but 0 for --columns, where
            // 0 asks for an automatic grid.
            if (!hasValue || !ParseInt(argv[++i], value) || value < (arg == "--width" ? 1 : 0)) {
                log::Error("contactsheet: {} takes a whole number", arg);
                return 2;
            }
            (arg == "--columns" ? options.columns : options.width) = value;
        } else if (arg == "--captions" || arg == "--font") {
            if (!hasValue) {
                log::Error("contactsheet: {} takes a file", arg);
                return 2;
            }
            std::string file = argv[++i];
            if (arg == "--font")
                options.font = file;
            else if (!ReadCaptions(file, options.captions))
                return 1;
        } else if (arg.starts_with("--")) {
            log::Error("contactsheet: unknown option {}", arg);
            return 2;
        } else if (output.empty()) {
            // The first plain argument is the output and later ones are inputs; options may stand
            // anywhere between them.
            output = arg;
        } else {
            options.inputs.emplace_back(arg);
        }
    }
    if (output.empty() || options.inputs.empty())
        return 2;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    SheetOptions options;
    if (int code = Parse(argc, argv, output, options); code != 0) {
        std::fputs(kUsage, stderr);
        return code;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
        log::Error("contactsheet: cannot start SDL_ttf: {}", TTF_GetError());
        return 1;
    }
    // The font and the surfaces are local to this call, so they are released before SDL_ttf and
    // SDL_image shut down below.
    bool written = sprout::contactsheet::WriteContactSheet(options, output);
    TTF_Quit();
    IMG_Quit();
    return written ? 0 : 1;
}
