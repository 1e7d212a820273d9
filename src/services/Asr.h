// Speech recognition through the game server: 16-bit PCM at 16 kHz posted as a one-part form,
// the answer read as the service's AsrResponse. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "src/services/Base.h"

namespace sprout {

struct AsrResponse {
    int err_no = 0;
    std::string err_msg;
    std::string sn;
    std::vector<std::string> result;
};

class Asr final : public Base {
  public:
    enum class Language { EN = 0, CN = 1 };
    using Callback = std::function<void(const std::optional<AsrResponse>&)>;

    Asr(std::string apiKey, std::string secretKey)
        : Base(std::move(apiKey), std::move(secretKey)) {}

    // Every sample of every channel, s × 32767 with the fraction cut off, little-endian.
    static std::vector<std::uint8_t> ConvertAudioClipToPCM16(const engine::AudioClip& clip);
    // Calls back exactly once: with the answer, or with none on failure.
    engine::Task<void> Recognize(std::vector<std::uint8_t> data, Language language,
                                 Callback callback);
    // The form as multipart/form-data would carry it: one file part named "audio".
    static std::vector<std::uint8_t> FormBody(const std::vector<std::uint8_t>& pcm);
    // The answer's JSON read leniently: members missing or of another type keep their defaults;
    // none when the text is not a JSON object.
    static std::optional<AsrResponse> ParseResponse(const std::string& text);
};

}  // namespace sprout
