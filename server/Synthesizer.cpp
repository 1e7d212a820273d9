/*
 * Speaks a text and encodes it by running two child processes in turn: the WAV output of the
 * first, held in memory, becomes the input of the second. A failure of either ends the work with
 * an error and no MP3. Synthesize only reads the members, so calls share no changing state.
 */
#include "server/Synthesizer.h"

#include <algorithm>

#include "server/ChildProcess.h"

namespace sprout::server {

namespace {

constexpr std::size_t kMaxAudioBytes = 64 * 1024 * 1024;

std::string VoiceName(const SynthesisRequest& request) {
    // Plain "cmn" misreads Chinese characters; the pinyin voice reads them right.
    std::string base = request.language == "en" ? "en-us" : "cmn-latn-pinyin";
    static constexpr const char* kVariants[] = {"+f3", "+m3", "+m5", "+f2", "+f4"};
    // Keeps the index inside the five variants: 7 picks +f4, -1 picks +f3.
    int voice = std::clamp(request.voice, 0, 4);
    return base + kVariants[voice];
}

}  // namespace

Synthesizer::Synthesizer(const ServerSettings& settings)
    : espeak_(settings.espeakProgram),
      ffmpeg_(settings.ffmpegProgram),
      timeoutSeconds_(settings.ttsTimeoutSeconds) {}

SynthesisResult Synthesizer::Synthesize(const SynthesisRequest& request) const {
    // Clamping comes before scaling. The default 5 gives 90 + 5 * 18 = 180 words per minute, pitch
    // 5 * 99 / 15 = 33 and amplitude 20 + 5 * 180 / 15 = 80; volume 0 still gives 20.
    int speed = std::clamp(request.speed, 0, 15);
    int pitch = std::clamp(request.pitch, 0, 15);
    int volume = std::clamp(request.volume, 0, 15);
    // Each child gets the whole limit, so a setting of 20 allows about 40 seconds in all.
    std::chrono::milliseconds limit(timeoutSeconds_ * 1000L);
    // No text argument: espeak-ng reads stdin.
    ChildResult wav = RunChild(
        {espeak_, "-v", VoiceName(request), "-s", std::to_string(90 + speed * 18), "-p",
         std::to_string(pitch * 99 / 15), "-a", std::to_string(20 + volume * 180 / 15), "--stdout"},
        request.text, limit, kMaxAudioBytes);
    // A normal exit without output counts as a failure too, as ffmpeg would have nothing to
    // encode.
    if (!wav.Ok() || wav.output.empty())
        return {{},
                "espeak-ng failed (exit " + std::to_string(wav.exitCode) +
                    (wav.timedOut ? ", timed out" : "") + "): " + wav.errors};
    ChildResult mp3 =
        RunChild({ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "wav", "-i",
                  "pipe:0", "-codec:a", "libmp3lame", "-b:a", "64k", "-f", "mp3", "pipe:1"},
                 wav.output, limit, kMaxAudioBytes);
    if (!mp3.Ok() || mp3.output.empty())
        return {{},
                "ffmpeg failed (exit " + std::to_string(mp3.exitCode) +
                    (mp3.timedOut ? ", timed out" : "") + "): " + mp3.errors};
    return {std::move(mp3.output), {}};
}

}  // namespace sprout::server
