// A test double, not a recogniser: it answers with transcripts registered for known audio, so
// tests and demos can drive the speech paths (Mandarin included) without any speech model.
//
// Registration:
//   - a folder of answer clips, NAME.wav (16 kHz mono 16-bit PCM) each with NAME.txt holding its
//     transcript; matched by normalised correlation over the overlapping prefix, because the
//     module's WAV microphone replays the file into a 30-second clip from offset 0, converts each
//     sample float -> int16 by truncation (±1 from the file's values) and may stop early (zeros
//     after). A clip matches at correlation >= 0.9 when the overlap is at least half of the clip;
//     the best match wins.
//   - a JSON file {"<sha256 hex of the trimmed PCM bytes>": "transcript", ...}: exact matches.
// The received PCM loses its trailing zeros first. No match: 3301 "speech quality error".
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "server/Recognizer.h"

namespace sprout::server {

class ScriptedRecognizer : public Recognizer {
  public:
    struct Clip {
        std::string name;
        Pcm samples;  // trailing zeros trimmed
        std::string transcript;
    };

    ScriptedRecognizer() = default;
    // Unreadable clips or a bad hash file are logged and skipped; the rest is registered.
    static ScriptedRecognizer FromFiles(const std::filesystem::path& folder,
                                        const std::filesystem::path& hashFile);

    void AddClip(std::string name, Pcm samples, std::string transcript);
    void AddHash(std::string sha256Hex, std::string transcript);
    const std::vector<Clip>& Clips() const { return clips_; }

    AsrAnswer Recognize(const AsrRequest& request) override;

    static constexpr double kMinCorrelation = 0.9;

  private:
    std::vector<Clip> clips_;
    std::map<std::string, std::string> hashes_;
};

// SHA-256 of bytes as lower-case hex.
std::string Sha256Hex(std::string_view bytes);

}  // namespace sprout::server
