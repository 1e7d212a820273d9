#include "engine/media/audio/WavMicrophone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/media/audio/Resampler.h"

namespace engine::audio {

WavMicrophone::WavMicrophone(FrameLoop& loop, std::filesystem::path file)
    : Microphone(loop), name_("file " + file.string()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::Error("microphone: cannot read the sound file {}; recordings stay empty",
                   file.string());
        return;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    try {
        AudioClip clip = AudioClip::Decode(file.string(), std::move(bytes));
        sound_ = ConvertClip(clip, kSampleRate, 1);
    } catch (const std::exception& e) {
        log::Error("microphone: the sound file does not decode ({}); recordings stay empty",
                   e.what());
        return;
    }
    if (sound_)
        log::Info("microphone: playing {} ({:.2f} s) as the microphone", file.string(),
                  sound_->Length());
}

bool WavMicrophone::Open() {
    if (!sound_) {
        log::Error("microphone: {} has no sound to record; the clip stays empty", name_);
        return false;
    }
    startTime_ = Now();
    fed_ = 0;
    return true;
}

bool WavMicrophone::Poll() {
    auto due = static_cast<std::int64_t>(std::floor((Now() - startTime_) * kSampleRate + 1e-6));
    auto fileFrames = static_cast<std::int64_t>(sound_->Frames());
    if (fed_ < fileFrames && due > fed_) {
        std::int64_t n = std::min(due, fileFrames) - fed_;
        Append(sound_->samples.data() + fed_, static_cast<std::size_t>(n));
        fed_ += n;
    }
    static constexpr std::array<float, 1024> kSilence{};
    while (due > fed_) {
        auto n = static_cast<std::size_t>(std::min<std::int64_t>(due - fed_, kSilence.size()));
        if (Append(kSilence.data(), n) == 0)
            break;
        fed_ += static_cast<std::int64_t>(n);
    }
    return true;
}

void WavMicrophone::Close() {
    Poll();
}

}  // namespace engine::audio
