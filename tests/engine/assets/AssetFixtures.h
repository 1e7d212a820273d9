// Fixture files for the asset tests, written by the tests themselves (into a
// sprout::testing::TempFolder): PNGs written with libpng, WAVs assembled byte by byte, and an MP3
// encoded by ffmpeg when it is installed.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::test {

// A PNG in memory through libpng's simplified writer. `format` is a PNG_FORMAT_* value;
// colormap formats take one index byte a pixel and `colormap` entries in the format's layout.
inline std::vector<std::uint8_t> EncodePng(int width, int height, png_uint_32 format,
                                           const std::vector<std::uint8_t>& pixels,
                                           const std::vector<std::uint8_t>& colormap = {}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    if (!colormap.empty())
        image.colormap_entries =
            static_cast<png_uint_32>(colormap.size() / PNG_IMAGE_SAMPLE_CHANNELS(format));
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0,
                                         colormap.empty() ? nullptr : colormap.data())) {
        ADD_FAILURE() << "libpng: " << image.message;
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0,
                                   colormap.empty() ? nullptr : colormap.data())) {
        ADD_FAILURE() << "libpng: " << image.message;
        return {};
    }
    bytes.resize(size);
    return bytes;
}

// The colour type byte of a PNG's IHDR chunk (0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA).
inline int PngColourType(const std::vector<std::uint8_t>& png) {
    return png.size() > 25 ? png[25] : -1;
}

// A RIFF/WAVE file: `tag` 1 (PCM) or 3 (float), `data` already in the sample encoding.
inline std::vector<std::uint8_t> EncodeWav(std::uint16_t tag, int channels, int frequency, int bits,
                                           const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    auto text = [&](const char* four) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(four[i]));
    };
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    int blockAlign = channels * bits / 8;
    text("RIFF");
    u32(static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size() + 8 + 2));
    text("WAVE");
    text("LIST");  // a chunk the decoder must skip, odd-sized to exercise padding
    u32(1);
    out.push_back('x');
    out.push_back(0);
    text("fmt ");
    u32(16);
    u16(tag);
    u16(static_cast<unsigned>(channels));
    u32(static_cast<std::uint32_t>(frequency));
    u32(static_cast<std::uint32_t>(frequency * blockAlign));
    u16(static_cast<unsigned>(blockAlign));
    u16(static_cast<unsigned>(bits));
    text("data");
    u32(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : samples) {
        auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

inline std::vector<std::uint8_t> Float32(const std::vector<float>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());  // little-endian host
    return bytes;
}

// Encodes half a second of a 440 Hz sine as mono MP3 at `path` with ffmpeg. False when ffmpeg
// is not installed or fails.
inline bool EncodeSineMp3(const std::filesystem::path& path) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        return false;
    std::filesystem::create_directories(path.parent_path());
    std::string command =
        "/usr/bin/ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:duration=0.5 -ac 1 '" +
        path.string() + "'";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

}  // namespace engine::test
