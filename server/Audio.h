// The audio of a recognition request and the sample helpers the recognisers share.
//
// The module posts a multipart form with one file part "audio" but replaces the request's
// Content-Type with "audio/pcm;rate=16000", so the boundary is not in any header: it is read from
// the body's first line ("--BOUNDARY\r\n"). A body that does not start with "--" is raw PCM.
// Samples are signed 16-bit little-endian, 16 kHz, one channel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sprout::server {

using Pcm = std::vector<std::int16_t>;

constexpr int kSampleRate = 16000;

enum class BodyError { None, MalformedForm, NoAudioPart };

struct AudioBody {
    std::string_view bytes;  // into the request body
    BodyError error = BodyError::None;
};

AudioBody ExtractAudio(std::string_view body);

// Little-endian s16 bytes to samples; an odd last byte is dropped.
Pcm PcmFromBytes(std::string_view bytes);
std::string PcmToBytes(std::span<const std::int16_t> pcm);

// The samples without their trailing run of samples whose magnitude is at most `threshold`
// (0: exact digital silence only, which is what the module's recording holds after a stop).
std::span<const std::int16_t> TrimTrailingSilence(std::span<const std::int16_t> pcm,
                                                  int threshold = 0);

// Normalised correlation of the first n samples of both (n = the shorter length), in -1..1;
// 0 when either prefix is silent.
double PrefixCorrelation(std::span<const std::int16_t> a, std::span<const std::int16_t> b);

// "rate=16000" in a content type such as "audio/pcm;rate=16000" (no rate: nullopt).
std::optional<long> ContentTypeRate(std::string_view contentType);

// A 16 kHz mono 16-bit PCM WAV file (other formats are refused with a reason).
struct WavResult {
    Pcm samples;
    std::string error;  // empty on success
};
WavResult ReadWav16kMono(const std::filesystem::path& path);
WavResult ParseWav16kMono(std::string_view bytes);
std::string MakeWav16kMono(std::span<const std::int16_t> pcm);

}  // namespace sprout::server
