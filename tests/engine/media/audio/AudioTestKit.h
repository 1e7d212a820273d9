// Small helpers for the audio tests: synthesised clips, a temporary folder, WAV and MP3 files
// made at test time, and a frame loop on a manual clock with a recording null device.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/TestLoop.h"
#include "engine/media/audio/AudioOutput.h"
#include "tests/support/TempFolder.h"

namespace engine::audio::test {

// Channel c of frame n: amplitude × (c + 1 == 2 ? 0.5 : 1) × sin(2π f n / rate), so stereo
// channels differ and a swap shows.
inline float SineValue(int rate, double frequency, float amplitude, std::int64_t n, int c) {
    double a = c == 1 ? amplitude * 0.5 : amplitude;
    return static_cast<float>(a * std::sin(2 * std::numbers::pi * frequency * n / rate));
}

inline std::shared_ptr<AudioClip> SineClip(int rate, int channels, std::int64_t frames,
                                           double frequency = 440, float amplitude = 0.5f) {
    auto clip = std::make_shared<AudioClip>();
    clip->address = "test/sine";
    clip->name = "sine";
    clip->frequency = rate;
    clip->channels = channels;
    clip->samples.resize(static_cast<std::size_t>(frames * channels));
    for (std::int64_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            clip->samples[n * channels + c] = SineValue(rate, frequency, amplitude, n, c);
    return clip;
}

// Every sample `value`: levels are then read off directly.
inline std::shared_ptr<AudioClip> ConstantClip(int rate, std::int64_t frames, float value) {
    auto clip = std::make_shared<AudioClip>();
    clip->address = "test/constant";
    clip->name = "constant";
    clip->frequency = rate;
    clip->channels = 1;
    clip->samples.assign(static_cast<std::size_t>(frames), value);
    return clip;
}

using sprout::testing::TempFolder;

// A 16-bit PCM WAV of the clip, written byte by byte.
inline std::string Wav16(const AudioClip& clip) {
    std::string out;
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto bytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    out += "RIFF";
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<unsigned>(clip.channels));
    u32(static_cast<std::uint32_t>(clip.frequency));
    u32(static_cast<std::uint32_t>(clip.frequency * clip.channels * 2));
    u16(static_cast<unsigned>(clip.channels * 2));
    u16(16);
    out += "data";
    u32(bytes);
    for (float s : clip.samples)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767))));
    return out;
}

// A sine as MP3 made by ffmpeg; false when ffmpeg is missing or fails.
inline bool EncodeSineMp3(const std::filesystem::path& path, double seconds, int rate,
                          int channels) {
    if (!std::filesystem::exists("/usr/bin/ffmpeg"))
        return false;
    std::filesystem::create_directories(path.parent_path());
    std::string command =
        "/usr/bin/ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:"
        "duration=" +
        std::to_string(seconds) + ":sample_rate=" + std::to_string(rate) + " -ac " +
        std::to_string(channels) + " '" + path.string() + "'";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

// A frame loop on a manual clock at 60 frames a second and a recording null device at 48 kHz
// stereo: 800 frames of audio per loop frame.
struct NullRig {
    static constexpr int kRate = 48000;
    static constexpr int kPerFrame = 800;

    explicit NullRig(NullAudioDevice::Options options = {48000, 2, 512, true})
        : output(AudioOutput::OpenNull(t.loop, options)) {}

    Mixer& mixer() { return output->GetMixer(); }
    std::weak_ptr<Mixer> weak() { return output->SharedMixer(); }
    const std::vector<float>& out() { return output->Null()->Recorded(); }
    std::int64_t rendered() { return output->Null()->RenderedFrames(); }
    float at(std::int64_t frame, int channel) { return out()[frame * 2 + channel]; }
    // Largest |sample| over frames [from, to) of both channels.
    float Peak(std::int64_t from, std::int64_t to) {
        float peak = 0;
        for (std::int64_t i = from * 2; i < to * 2 && i < static_cast<std::int64_t>(out().size());
             ++i)
            peak = std::max(peak, std::fabs(out()[i]));
        return peak;
    }
    void Step(int frames = 1) { t.Steps(frames); }

    TestLoop t;
    std::unique_ptr<AudioOutput> output;
};

}  // namespace engine::audio::test
