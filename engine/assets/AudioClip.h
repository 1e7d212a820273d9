// Decoded audio: interleaved float PCM in [-1, 1], as loaded by the catalogue. Decode picks the
// format from the bytes, not the extension: a RIFF/WAVE header is WAV (PCM 8, 16, 24 or 32 bit,
// or IEEE float 32; plain or extensible), anything else is tried as MP3 (libmpg123, gapless,
// float output at the file's own rate). Decode runs on any thread; bytes that are neither throw
// AssetError naming the address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioClip {
    static constexpr std::string_view kKindName = "AudioClip";

    std::string address;
    std::string name;  // last address segment without extension
    int channels = 0;
    int frequency = 0;           // frames a second
    std::vector<float> samples;  // interleaved: frame 0 channel 0, frame 0 channel 1, ...

    // Samples per channel.
    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    // Seconds.
    double Length() const {
        return frequency > 0 ? static_cast<double>(Frames()) / frequency : 0.0;
    }

    static AudioClip Decode(const std::string& address, std::vector<std::uint8_t> bytes);
};

}  // namespace engine
