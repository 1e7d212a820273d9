// Text to MP3 for GET /text2audio: espeak-ng speaks the text (given on stdin, never as an
// argument, so no text can pass for an option), ffmpeg encodes its WAV as MP3. The service's voice
// parameters map onto espeak-ng's: per (0 female, 1 male, 2..4 other voices), spd 0..15 -> words
// per minute, pit 0..15 -> pitch, vol 0..15 -> amplitude; lan "zh" speaks Mandarin, "en" English.
#pragma once

#include <string>

#include "server/ServerSettings.h"

namespace sprout::server {

struct SynthesisRequest {
    std::string text;
    std::string language = "zh";
    int speed = 5;
    int pitch = 5;
    int volume = 5;
    int voice = 0;
};

struct SynthesisResult {
    std::string mp3;    // empty on failure
    std::string error;  // why, for the log (no request text in it)
};

class Synthesizer {
  public:
    explicit Synthesizer(const ServerSettings& settings);
    SynthesisResult Synthesize(const SynthesisRequest& request) const;

  private:
    std::string espeak_;
    std::string ffmpeg_;
    int timeoutSeconds_;
};

}  // namespace sprout::server
