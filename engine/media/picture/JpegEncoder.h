// JPEG encoding of a Texture through libjpeg-turbo (TurboJPEG). A JPEG has no alpha, so each pixel
// is first put over an opaque background colour (white by default: a drawing on a transparent
// canvas must stay dark strokes on white, not turn black).
//
// Errors are return values: an empty texture, a texture whose byte count does not match its size,
// a side over 65535 pixels or a TurboJPEG failure give a JpegResult with `error` set (and an error
// log line); nothing throws. A quality outside 1..100 is clamped with a warning.
//
// Threading: one JpegEncoder is used by one thread at a time; separate encoders may run on separate
// threads (a capture can be encoded on the worker pool). The encoder keeps its TurboJPEG handle and
// its scratch buffers, so encoding pictures of one size again allocates only the result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Texture.h"
#include "engine/ui/Color.h"

namespace engine::media {

struct JpegOptions {
    // A game engine's default JPEG quality.
    static constexpr int kDefaultQuality = 75;

    int quality = kDefaultQuality;     // 1 (smallest) .. 100 (best)
    ui::Color background{1, 1, 1, 1};  // its alpha is ignored
    enum class Alpha {
        Composite,   // straight-alpha "over" the background
        OpaqueOnly,  // every pixel that is not fully opaque becomes the background
    };
    Alpha alpha = Alpha::Composite;
    // 4:2:0 halves the colour resolution (the usual JPEG); 4:4:4 keeps thin coloured lines sharp.
    bool fullChroma = false;
};

struct JpegResult {
    std::vector<std::uint8_t> bytes;  // a complete JPEG file (JFIF); empty on failure
    std::string error;                // empty on success
    bool Ok() const { return error.empty(); }
};

class JpegEncoder {
  public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
    JpegEncoder(JpegEncoder&&) noexcept;
    JpegEncoder& operator=(JpegEncoder&&) noexcept;

    JpegResult Encode(const Texture& picture, const JpegOptions& options = {});

  private:
    struct HandleDeleter {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, HandleDeleter> handle_;  // tjhandle
    std::vector<std::uint8_t> rgbx_;  // the picture over its background, 4 bytes a pixel
    std::vector<std::uint8_t> jpeg_;  // worst-case output buffer (TurboJPEG never reallocates it)
};

// One-shot encoding with a temporary encoder.
JpegResult EncodeJpeg(const Texture& picture, const JpegOptions& options = {});

}  // namespace engine::media
