/*
 * Records a spoken answer, has it recognised and publishes the text as a GetTranscribeAudio
 * message. Stopping the recording converts the clip, hands it to the speech client and starts a
 * timeout; the client's callback or the timer then publishes. The isTimeOut flag is how the timer
 * tells the callback that an empty text has gone out. A separate helper picks spoken digits out of
 * text in the current game language.
 */
#include "src/services/SpeechRecognitionController.h"

#include <array>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/messages/GetTranscribeAudio.h"

namespace sprout {

namespace {

// The settings are kept apart from the controller, so configuring does not create it; that happens
// on the first Instance call.
struct ProcessWide {
    std::optional<SpeechRecognitionController::Setup> setup;
    std::unique_ptr<SpeechRecognitionController> instance;
};

ProcessWide& Global() {
    static ProcessWide global;
    return global;
}

// In both tables the index is the digit's value. The Chinese entries are UTF-8 strings of three
// bytes each, hence string views rather than chars.
constexpr std::array<std::string_view, 10> kChineseDigits = {"零", "一", "二", "三", "四",
                                                             "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 10> kEnglishDigits = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

}  // namespace

// Destroys the current controller, so references obtained from Instance before this call must not
// be used afterwards.
void SpeechRecognitionController::Configure(std::optional<Setup> setup) {
    Global().instance.reset();
    Global().setup = std::move(setup);
}

SpeechRecognitionController& SpeechRecognitionController::Instance() {
    auto& global = Global();
    // Without settings a default Setup is used: it has no microphone, so every answer is empty.
    if (!global.instance)
        global.instance =
            std::make_unique<SpeechRecognitionController>(global.setup.value_or(Setup{}));
    return *global.instance;
}

bool SpeechRecognitionController::HasInstance() {
    return Global().instance != nullptr;
}

// The microphone is borrowed, not owned, and must outlive the controller. lifetime_ is the last
// member and so is destroyed first, before the client and the state that the routines and the
// timer use.
SpeechRecognitionController::SpeechRecognitionController(Setup setup)
    : _asr(std::move(setup.APIKey), std::move(setup.SecretKey)), microphone_(setup.microphone) {
    _asr.GetAccessToken().Forget(lifetime_);
}

SpeechRecognitionController::~SpeechRecognitionController() = default;

void SpeechRecognitionController::StartTranscribe() {
    if (!microphone_) {
        engine::log::Warning("Speech: no microphone; the answer will be empty");
        return;
    }
    microphone_->Start(kMaxRecordSeconds);
}

// Cancels a previous timer first, so at most one is pending.
void SpeechRecognitionController::StartTimer() {
    CancelTimer();
    stopOvertime = engine::FrameLoop::Require().After(lifetime_, kAnswerTimeoutSeconds, [this] {
        // The timer has fired, so its id is cleared before anything can try to cancel it. The flag
        // is set before publishing, so that it already holds when subscribers run.
        stopOvertime.reset();
        isTimeOut = true;
        engine::log::Warning("Speech: no answer within {} s", kAnswerTimeoutSeconds);
        Publish("");
    });
}

void SpeechRecognitionController::CancelTimer() {
    if (stopOvertime)
        engine::FrameLoop::Require().CancelTimer(*stopOvertime);
    stopOvertime.reset();
}

void SpeechRecognitionController::Publish(std::string text) {
    engine::MessageBroker::Default().Publish(GetTranscribeAudio{std::move(text)});
}

void SpeechRecognitionController::StopTranscribe() {
    isTimeOut = false;
    StartTimer();
    if (microphone_)
        microphone_->Stop();
    Recognize();
}

void SpeechRecognitionController::Recognize() {
    CancelTimer();
    if (isTimeOut)
        return;
    // Without a recording the empty text is published immediately, inside StopTranscribe, and no
    // request is made.
    if (!microphone_ || microphone_->Clip().Frames() == 0) {
        Publish("");
        return;
    }
    // The clip's whole buffer: after the stop it is silence.
    auto pcm = Asr::ConvertAudioClipToPCM16(microphone_->Clip());
    isTimeOut = false;
    // These 15 s cover the whole recognition, including any wait for the token before the request
    // is sent.
    StartTimer();
    const auto language =
        GameConfig::GameLanguage == GameLanguage::EN ? Asr::Language::EN : Asr::Language::CN;
    _asr.Recognize(
            std::move(pcm), language,
            [this](const std::optional<AsrResponse>& response) {
                // Stops the timer before publishing, so it cannot add an empty text after this
                // answer.
                CancelTimer();
                if (isTimeOut)
                    return;  // the empty text has gone already
                // Only the first candidate is used. A failed request and an answer with an empty
                // result list both become an empty text.
                Publish(response && !response->result.empty() ? response->result.front() : "");
            })
        .Forget(lifetime_);
}

std::string SpeechRecognitionController::ExtractDigits(std::string_view input,
                                                       int numberOfDigitsToExtract) {
    std::string digits;
    if (GameConfig::GameLanguage == GameLanguage::EN) {
        std::size_t start = 0;
        // Splits at single blanks; when none is left, find's npos is cut to the input's size, and
        // start then passes it and ends the loop. Double blanks give empty pieces that match
        // nothing. Words must match exactly in lower case: "one two cat" gives "12", but "Two"
        // gives nothing.
        while (start <= input.size()) {
            const std::size_t end = std::min(input.find(' ', start), input.size());
            const std::string_view piece = input.substr(start, end - start);
            for (std::size_t d = 0; d < kEnglishDigits.size(); ++d)
                if (piece == kEnglishDigits[d])
                    digits += static_cast<char>('0' + d);
            start = end + 1;
        }
    } else {
        // Advances by the length of what was read. In "二3号", 二 takes three bytes, 3 takes one and
        // the three bytes of 号 are skipped, giving "23". Skipping bytewise cannot cause a false
        // match, as UTF-8 continuation bytes never look like the start of a character.
        for (std::size_t at = 0; at < input.size();) {
            const char c = input[at];
            if (c >= '0' && c <= '9') {
                digits += c;
                ++at;
                continue;
            }
            bool matched = false;
            for (std::size_t d = 0; d < kChineseDigits.size() && !matched; ++d) {
                if (input.substr(at, kChineseDigits[d].size()) == kChineseDigits[d]) {
                    digits += static_cast<char>('0' + d);
                    at += kChineseDigits[d].size();
                    matched = true;
                }
            }
            if (!matched)
                at += 1;  // any other byte: skipped (a multi-byte character byte by byte)
        }
    }
    // A negative limit means no limit, and 0 gives an empty string; "1234" with a limit of 2
    // becomes "12".
    if (numberOfDigitsToExtract >= 0 &&
        digits.size() > static_cast<std::size_t>(numberOfDigitsToExtract))
        digits.resize(static_cast<std::size_t>(numberOfDigitsToExtract));
    return digits;
}

}  // namespace sprout
