/*
 * Decodes a PNG with libpng's simplified API in two steps: the header is read first, then the
 * pixels go straight into the Texture's buffer. PngImage carries libpng's state between the steps,
 * and bytes must stay alive until the second has finished.
 */
#include "engine/assets/Sprite.h"

#include <png.h>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetFiles.h"

namespace engine {

namespace {

// Frees libpng's read state on every path out, including exceptions.
class PngImage {
  public:
    PngImage() {
        image_.version = PNG_IMAGE_VERSION;
        image_.opaque = nullptr;
    }
    // Does nothing when opaque is null, so it is harmless if reading never began.
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image& Get() { return image_; }

  private:
    png_image image_{};
};

}  // namespace

Sprite Sprite::Decode(const std::string& address, std::vector<std::uint8_t> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        throw AssetError(address, "not a PNG file");
    PngImage png;
    png_image& image = png.Get();
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw AssetError(address, std::string("bad PNG: ") + image.message);
    // Checked before the texture is allocated: at the limit, 16384 x 16384 x 4 bytes is already 1
    // GiB.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        throw AssetError(address, "PNG size " + std::to_string(image.width) + "x" +
                                      std::to_string(image.height) + " is out of range");
    }
    image.format = PNG_FORMAT_RGBA;
    Texture texture(static_cast<int>(image.width), static_cast<int>(image.height));
    // Stride 0 means tightly packed rows, width * 4 bytes each.
    if (!png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr))
        throw AssetError(address, std::string("bad PNG: ") + image.message);
    return Sprite{address, AssetName(address), std::move(texture)};
}

}  // namespace engine
