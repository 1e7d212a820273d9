#include "tests/src/pose/TestPictures.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace sprout::testing {

namespace {

std::filesystem::path FromEnvironment(const char* variable, const char* fallback) {
    if (const char* dir = std::getenv(variable); dir != nullptr && *dir != '\0')
        return dir;
    return fallback;
}

engine::Texture DecodeJpeg(const std::vector<unsigned char>& bytes) {
    tjhandle handle = tjInitDecompress();
    if (!handle)
        throw std::runtime_error("turbojpeg: no decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colorspace) != 0) {
        tjDestroy(handle);
        throw std::runtime_error("turbojpeg: bad header");
    }
    engine::Texture texture(width, height);
    const int failed = tjDecompress2(handle, bytes.data(), bytes.size(), texture.rgba.data(), width,
                                     width * 4, height, TJPF_RGBA, TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    if (failed)
        throw std::runtime_error("turbojpeg: cannot decode");
    return texture;
}

engine::Texture DecodePng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("libpng: " + std::string(image.message));
    image.format = PNG_FORMAT_RGBA;
    engine::Texture texture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr))
        throw std::runtime_error("libpng: " + std::string(image.message));
    return texture;
}

}  // namespace

std::filesystem::path PicturesDir() {
    return FromEnvironment("SPROUT_PICTURES_DIR", SPROUT_TEST_PICTURES_DIR);
}

std::filesystem::path ModelsDir() {
    return FromEnvironment("SPROUT_MODELS_DIR", SPROUT_TEST_MODELS_DIR);
}

std::optional<engine::Texture> LoadPicture(const std::string& name) {
    const std::filesystem::path path = PicturesDir() / name;
    if (!std::filesystem::exists(path))
        return std::nullopt;
    if (path.extension() == ".png")
        return DecodePng(path);
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    return DecodeJpeg(bytes);
}

engine::Texture Crop(const engine::Texture& picture, int x, int y, int w, int h) {
    engine::Texture part(w, h);
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* from = picture.Pixel(x, y + row);
        std::copy(from, from + w * 4, part.Pixel(0, row));
    }
    return part;
}

}  // namespace sprout::testing
