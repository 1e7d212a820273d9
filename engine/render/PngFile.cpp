/*
 * Encodes a picture's RGBA rows as an 8-bit PNG through libpng. SavePng checks the pixels, opens
 * the file and cleans up after a failure; Write does the libpng calls. A libpng error reaches
 * Fail, which stores the message in SavePng's string and jumps back into Write, where the structs
 * are freed and false is returned.
 */
#include "engine/render/PngFile.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"

namespace engine::render {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng requires that an error handler does not return, so the message is stored before the jump.
void Fail(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void Warn(png_structp, png_const_charp) {}

// Kept apart from SavePng: no C++ object with a destructor may live in a frame longjmp leaves.
bool Write(std::FILE* out, const Texture& picture, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, Fail, Warn);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Errors in the calls below land here a second time, with setjmp returning 1. png and info are
    // not changed after this point, so their values still hold for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error.empty())
            error = "out of memory";
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const auto stride = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.rgba.data() + stride * static_cast<std::size_t>(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool SavePng(const Texture& picture, const std::filesystem::path& file) {
    if (picture.Empty() ||
        picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4) {
        log::Error("PNG {} not written: the picture has no pixels", file.string());
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.string().c_str(), "wb"));
    if (!out) {
        log::Error("PNG {} not written: the file cannot be opened", file.string());
        return false;
    }
    std::string error;
    // Flushing brings out errors in data still buffered; the closer ignores what fclose returns.
    // In that case error is empty and "write failed" is logged.
    if (!Write(out.get(), picture, error) || std::fflush(out.get()) != 0) {
        // Closed first, then the partial file is removed.
        out.reset();
        std::filesystem::remove(file);
        log::Error("PNG {} not written: {}", file.string(), error.empty() ? "write failed" : error);
        return false;
    }
    return true;
}

}  // namespace engine::render
