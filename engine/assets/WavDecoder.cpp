/*
 * Walks the RIFF chunks, remembering the format and where the audio bytes lie, and converts to
 * float only after the walk, so "fmt " and "data" may come in either order. ReadFormat validates
 * the header up front, which lets Sample and the frame arithmetic work without checks of their
 * own.
 */
#include "engine/assets/WavDecoder.h"

#include <cstring>
#include <optional>

#include "engine/assets/AssetError.h"

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte as little-endian, so host byte order and alignment do not matter.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Format {
    std::uint16_t tag;
    int channels;
    int frequency;
    int blockAlign;
    int bits;
};

// Needs size bytes readable at p; the caller checks that.
Format ReadFormat(const std::string& address, const std::uint8_t* p, std::size_t size) {
    if (size < 16)
        throw AssetError(address, "WAV fmt chunk is too short");
    Format format{U16(p), U16(p + 2), static_cast<int>(U32(p + 4)), U16(p + 12), U16(p + 14)};
    if (format.tag == kFormatExtensible) {
        if (size < 40)
            throw AssetError(address, "WAV extensible fmt chunk is too short");
        format.tag = U16(p + 24);  // the first two bytes of the sub-format GUID
    }
    // A rate of 2^31 or more turns negative in the cast to int and is refused here too.
    if (format.channels <= 0 || format.frequency <= 0)
        throw AssetError(address, "WAV has no channels or no sample rate");
    bool pcm = format.tag == kFormatPcm &&
               (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
    bool floating = format.tag == kFormatFloat && format.bits == 32;
    if (!pcm && !floating) {
        throw AssetError(address, "unsupported WAV encoding (format " + std::to_string(format.tag) +
                                      ", " + std::to_string(format.bits) + " bits)");
    }
    // Also guarantees a non-zero divisor for the frame count. Stereo 16 bit must give 2 * 16 / 8 =
    // 4.
    if (format.blockAlign != format.channels * format.bits / 8)
        throw AssetError(address, "WAV block alignment does not match its channels and bits");
    return format;
}

// Divides by the magnitude of the most negative integer, so that value maps to exactly -1 and the
// largest falls just short of 1.
float Sample(const Format& format, const std::uint8_t* p) {
    switch (format.bits) {
        case 8:
            // Unsigned with its midpoint at 128: 0 gives -1, 128 gives 0, 255 gives 127/128.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<std::int16_t>(U16(p)) / 32768.0f;
        case 24: {
            std::uint32_t raw = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
            // Shifting up and back down copies the sign bit into the top byte: 0x800000 becomes
            // -8388608, which gives -1.
            return (static_cast<std::int32_t>(raw << 8) >> 8) / 8388608.0f;
        }
        default:
            break;
    }
    // Both 32-bit encodings arrive here, and only the tag tells them apart.
    if (format.tag == kFormatFloat) {
        float value;
        std::uint32_t raw = U32(p);
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    return static_cast<std::int32_t>(U32(p)) / 2147483648.0f;
}

}  // namespace

AudioClip DecodeWav(const std::string& address, const std::vector<std::uint8_t>& bytes) {
    std::optional<Format> format;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t at = 12;  // after "RIFF" size "WAVE"
    // A chunk header takes 8 bytes; fewer left over at the end are ignored.
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + at;
        std::size_t size = U32(chunk + 4);
        std::size_t available = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size > available)
                throw AssetError(address, "WAV fmt chunk runs past the end of the file");
            format = ReadFormat(address, chunk + 8, size);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = size < available ? size : available;
        }
        // Nothing can follow this chunk. Stopping here also keeps the step below within the file,
        // whatever size was claimed.
        if (size >= available)
            break;
        // A 5-byte chunk advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);  // chunks are padded to an even size
    }
    if (!format)
        throw AssetError(address, "WAV has no fmt chunk");
    if (!data)
        throw AssetError(address, "WAV has no data chunk");

    AudioClip clip;
    clip.channels = format->channels;
    clip.frequency = format->frequency;
    // Rounds down, dropping a partial last frame: 10 bytes at alignment 4 give 2 frames.
    std::size_t frames = dataSize / format->blockAlign;
    std::size_t bytesPerSample = format->bits / 8;
    clip.samples.resize(frames * format->channels);
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = Sample(*format, data + i * bytesPerSample);
    return clip;
}

}  // namespace engine
