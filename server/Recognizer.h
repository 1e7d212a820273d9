// The recognisers behind POST /apivoice, one chosen per language (dev_pid) by the settings:
//   upstream  - forwards to the real speech service with the server's own credentials;
//   local     - pocketsphinx with its English model (no offline Mandarin or Cantonese exists in
//               Debian or npm, so 1537 gets an honest error);
//   scripted  - a test double: transcripts registered for known audio.
// Errors are answers, never exceptions: every path gives an AsrAnswer with the service's codes.
// Recognize may be called from several server threads at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/Audio.h"

namespace sprout::server {

// The speech service's error numbers.
namespace asr_error {
constexpr int kParam = 3300;
constexpr int kSpeechQuality = 3301;
constexpr int kAuthentication = 3302;
constexpr int kRecognition = 3307;
constexpr int kAudioData = 3309;
constexpr int kTooLarge = 3310;
constexpr int kRate = 3311;
constexpr int kFormat = 3312;
}  // namespace asr_error

struct AsrAnswer {
    int errNo = 0;
    std::string errMsg = "success.";
    std::vector<std::string> result;

    static AsrAnswer Text(std::string text) { return {0, "success.", {std::move(text)}}; }
    static AsrAnswer Error(int errNo, std::string message) {
        return {errNo, std::move(message), {}};
    }
};

struct AsrRequest {
    int devPid = 0;
    std::string cuid;
    Pcm pcm;
    // "digits" or "words" when the request names a grammar (query parameter "grammar").
    std::optional<std::string> grammar;
};

class Recognizer {
  public:
    virtual ~Recognizer() = default;
    virtual AsrAnswer Recognize(const AsrRequest& request) = 0;
};

}  // namespace sprout::server
