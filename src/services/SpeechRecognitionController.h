// The child's spoken answer as text: records from the microphone (16 kHz, at most 30 s), sends
// the recording to the speech client and publishes exactly one GetTranscribeAudio per stop, with
// an empty text when there is no recording, the service fails, or 15 s pass without an answer (a
// later answer is then dropped).
//
// Process-wide, created on first use from the settings the app configures (it starts fetching
// its token at once, so the token is usually there before the first answer). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"
#include "engine/media/audio/Microphone.h"
#include "src/services/Asr.h"

namespace sprout {

class SpeechRecognitionController {
  public:
    static constexpr double kMaxRecordSeconds = 30;
    static constexpr double kAnswerTimeoutSeconds = 15;

    struct Setup {
        std::string APIKey;
        std::string SecretKey;
        engine::audio::Microphone* microphone = nullptr;  // none: every answer is empty
    };

    // The app's settings for the controller; none destroys it (the app's end, tests).
    static void Configure(std::optional<Setup> setup);
    static SpeechRecognitionController& Instance();
    static bool HasInstance();

    void StartTranscribe();
    // Subscribe to the next GetTranscribeAudio before calling: it may come inside this call.
    void StopTranscribe();

    // The digits the text names, in order, at most numberOfDigitsToExtract of them, by the
    // current language: in Chinese the characters 零…九 and 0…9, in English the whole
    // blank-separated words "zero"…"nine".
    static std::string ExtractDigits(std::string_view input, int numberOfDigitsToExtract);

    Asr& Client() { return _asr; }

    explicit SpeechRecognitionController(Setup setup);
    ~SpeechRecognitionController();
    SpeechRecognitionController(const SpeechRecognitionController&) = delete;
    SpeechRecognitionController& operator=(const SpeechRecognitionController&) = delete;

  private:
    void StartTimer();
    void CancelTimer();
    void Publish(std::string text);
    void Recognize();

    Asr _asr;
    engine::audio::Microphone* microphone_;
    bool isTimeOut = false;
    std::optional<engine::TimerId> stopOvertime;
    engine::Lifetime lifetime_;
};

}  // namespace sprout
