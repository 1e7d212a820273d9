/*
 * Loads and saves pictures by way of a buffer of tightly packed RGBA bytes. ReadPicture reads the
 * whole file into memory, looks at its first bytes and passes the same buffer to the JPEG or PNG
 * decoder, so the file is opened once. Each decoder reads the header first, sizes the texture from
 * it and lets the library write straight into the texture. The error returns of the C libraries
 * are turned into exceptions through Failure, which puts the path before the reason.
 */
#include "tools/picturefile/PictureFile.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sprout::pictures {

namespace {

// Builds the exception without throwing it, so that the throw stays visible at the call and the
// compiler knows control ends there.
std::runtime_error Failure(const std::filesystem::path& path, const std::string& why) {
    return std::runtime_error(path.string() + ": " + why);
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Failure(path, "cannot open");
    // The extra parentheses keep this from declaring a function. An empty file gives an empty
    // vector, which matches neither signature in ReadPicture and is refused there.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad())
        throw Failure(path, "cannot read");
    return bytes;
}

bool StartsWith(const std::vector<unsigned char>& bytes,
                std::initializer_list<unsigned char> head) {
    // The size must be tested first, because std::equal takes its length from the signature and
    // would read past the end of a shorter file.
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

engine::Texture DecodeJpeg(const std::vector<unsigned char>& bytes,
                           const std::filesystem::path& path) {
    tjhandle handle = tjInitDecompress();
    if (!handle)
        throw Failure(path, "turbojpeg: no decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // The size has to be known before the texture can be allocated. The test for positive sides
    // runs only after the header call succeeds, since the values mean nothing otherwise.
    if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colorspace) != 0 ||
        width <= 0 || height <= 0) {
        // The handle is a plain C resource with no destructor, so it must be released before the
        // throw.
        tjDestroy(handle);
        throw Failure(path, "turbojpeg: bad header");
    }
    engine::Texture texture(width, height);
    // The result is stored rather than tested at once, so that one tjDestroy serves both success
    // and failure. A pitch of width * 4 means rows without padding, and TJPF_RGBA makes the
    // library fill in an opaque alpha, which JPEG does not store.
    const int failed = tjDecompress2(handle, bytes.data(), bytes.size(), texture.rgba.data(), width,
                                     width * 4, height, TJPF_RGBA, TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    if (failed)
        throw Failure(path, "turbojpeg: cannot decode");
    return texture;
}

engine::Texture DecodePng(const std::vector<unsigned char>& bytes,
                          const std::filesystem::path& path) {
    png_image image{};
    // libpng's simplified interface needs the version set and the rest of the structure zeroed
    // before the first call. It releases its own read state when a call fails or the read
    // finishes, so no cleanup follows here.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw Failure(path, "libpng: " + std::string(image.message));
    // This must come after the begin call, which stores the file's own format in this field.
    // Setting it before the finish call asks for conversion, so grey, palette and 16-bit files
    // also arrive as 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    engine::Texture texture(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means tightly packed rows, top to bottom. No background colour is needed
    // because alpha is kept, and no colour map because the format is not indexed.
    if (!png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr))
        throw Failure(path, "libpng: " + std::string(image.message));
    return texture;
}

}  // namespace

engine::Texture ReadPicture(const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = ReadBytes(path);
    // The first three bytes are the JPEG start marker and the lead byte of the next marker. The
    // PNG signature below is compared in full, all eight bytes.
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return DecodeJpeg(bytes, path);
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return DecodePng(bytes, path);
    throw Failure(path, "neither JPEG nor PNG");
}

void WritePng(const engine::Texture& texture, const std::filesystem::path& path) {
    // libpng gets only a pointer and the dimensions, so a buffer shorter than they imply would be
    // read past its end; a 2 × 2 picture must hold exactly 16 bytes. The cast makes the product
    // size_t, so large sides do not overflow int.
    if (texture.Empty() ||
        texture.rgba.size() != static_cast<size_t>(texture.width) * texture.height * 4)
        throw Failure(path, "no picture to write");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(texture.width);
    image.height = static_cast<png_uint_32>(texture.height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 turns off conversion to 8 bits, which concerns only 16-bit input, and the second
    // means tightly packed rows.
    if (!png_image_write_to_file(&image, path.c_str(), 0, texture.rgba.data(), 0, nullptr))
        throw Failure(path, "libpng: " + std::string(image.message));
}

}  // namespace sprout::pictures
