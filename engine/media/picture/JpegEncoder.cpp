/*
 * Flattens a picture over a background into one scratch buffer and has TurboJPEG compress that
 * into a second, from which the result is copied. Encode checks the picture first, because Flatten
 * trusts width and height when it reads the pixels. Failures go through Fail, which logs and
 * returns the message. The buffers belong to the encoder and are overwritten by the next Encode.
 */
#include "engine/media/picture/JpegEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/media/picture/ChannelByte.h"

namespace engine::media {

namespace {

constexpr int kMaxSide = 65535;  // the JPEG format's limit

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
    // 127 gives 65535 >> 16 = 0 and 128 gives 65792 >> 16 = 1, on either side of one half. The
    // largest input, 65025, gives 255, and the product stays well inside 32 bits.
    return ((x + 128) * 257) >> 16;
}

JpegResult Fail(std::string error) {
    log::Error("JPEG encoding: {}", error);
    return {{}, std::move(error)};
}

// Writes RGBX (4 bytes a pixel, the fourth unused): aligned pixels TurboJPEG reads as fast as RGB.
void Flatten(const Texture& picture, const JpegOptions& options, std::uint8_t* out) {
    const std::uint8_t bg[4] = {ChannelByte(options.background.r),
                                ChannelByte(options.background.g),
                                ChannelByte(options.background.b), 255};
    const bool composite = options.alpha == JpegOptions::Alpha::Composite;
    const std::uint8_t* src = picture.rgba.data();
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t i = 0; i < count; ++i, src += 4, out += 4) {
        const std::uint32_t a = src[3];
        // Drawings are almost all fully opaque or fully transparent pixels: those are copies.
        if (a == 255) {
            std::memcpy(out, src, 4);
        } else if (a == 0 || !composite) {
            // With OpaqueOnly, partly transparent pixels land here too.
            std::memcpy(out, bg, 4);
        } else {
            // Black at alpha 128 over white: 0 * 128 + 255 * 127 = 32385, which gives 127. The
            // fourth byte is left as it was, since TurboJPEG ignores it in RGBX.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(Div255(src[c] * a + bg[c] * (255 - a)));
        }
    }
}

}  // namespace

void JpegEncoder::HandleDeleter::operator()(void* handle) const {
    tjDestroy(handle);
}

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {
    // The constructor does not fail: handle_ stays null and each Encode then returns an error. An
    // encoder that has been moved from is in the same state.
    if (!handle_)
        log::Error("JPEG encoding: no TurboJPEG compressor: {}", tjGetErrorStr2(nullptr));
}

JpegEncoder::~JpegEncoder() = default;
JpegEncoder::JpegEncoder(JpegEncoder&&) noexcept = default;
JpegEncoder& JpegEncoder::operator=(JpegEncoder&&) noexcept = default;

JpegResult JpegEncoder::Encode(const Texture& picture, const JpegOptions& options) {
    if (picture.Empty())
        return Fail(fmt::format("the picture is empty ({} x {})", picture.width, picture.height));
    if (picture.width > kMaxSide || picture.height > kMaxSide)
        return Fail(fmt::format("the picture is {} x {}; JPEG allows at most {} a side",
                                picture.width, picture.height, kMaxSide));
    // Widened before multiplying: two sides of 65535 pass the check above, but their product does
    // not fit an int.
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    if (picture.rgba.size() != pixels * 4)
        return Fail(fmt::format("the picture is {} x {} but holds {} bytes, not {}", picture.width,
                                picture.height, picture.rgba.size(), pixels * 4));
    if (!handle_)
        return Fail("no TurboJPEG compressor");
    int quality = options.quality;
    if (quality < 1 || quality > 100) {
        quality = std::clamp(quality, 1, 100);
        log::Warning("JPEG encoding: quality {} is outside 1..100; using {}", options.quality,
                     quality);
    }

    rgbx_.resize(pixels * 4);
    Flatten(picture, options, rgbx_.data());
    const int subsampling = options.fullChroma ? TJSAMP_444 : TJSAMP_420;
    // tjBufSize gives the worst case for this size and subsampling. TJFLAG_NOREALLOC needs that
    // much room, and the flag is needed because the memory belongs to the vector and TurboJPEG
    // must not replace it.
    jpeg_.resize(tjBufSize(picture.width, picture.height, subsampling));
    unsigned char* out = jpeg_.data();
    // Passed in as the buffer's capacity; TurboJPEG sets it to the length of the finished JPEG,
    // and only that many bytes are copied out.
    unsigned long size = jpeg_.size();
    if (tjCompress2(handle_.get(), rgbx_.data(), picture.width, 0, picture.height, TJPF_RGBX, &out,
                    &size, subsampling, quality, TJFLAG_NOREALLOC) != 0)
        return Fail(tjGetErrorStr2(handle_.get()));
    return {std::vector<std::uint8_t>(jpeg_.data(), jpeg_.data() + size), {}};
}

JpegResult EncodeJpeg(const Texture& picture, const JpegOptions& options) {
    // Creates and destroys a compressor and both buffers on each call; for repeated pictures, keep
    // a JpegEncoder.
    JpegEncoder encoder;
    return encoder.Encode(picture, options);
}

}  // namespace engine::media
