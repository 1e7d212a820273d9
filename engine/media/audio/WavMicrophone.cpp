/*
 * Feeds a decoded sound to the Microphone base at the speed of the clock. Open picks the sound and
 * notes the start time, Poll appends whatever has fallen due since the last call, and Close polls
 * once more. fed_ counts the frames accounted for, file and silence together. Poll reads sound_
 * unchecked, so it may run only after Open has returned true.
 */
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
    std::error_code error;
    // The error_code overload does not throw: a missing path counts as no folder and goes on to
    // Read, which logs it.
    if (std::filesystem::is_directory(file, error)) {
        // A folder: one sound file per recording, in name order, round and round.
        for (const auto& entry : std::filesystem::directory_iterator(file, error)) {
            const auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".wav" || extension == ".mp3"))
                playlist_.push_back(entry.path());
        }
        // Directory iteration has no defined order; sorting makes the answers repeatable.
        std::sort(playlist_.begin(), playlist_.end());
        name_ = "folder " + file.string();
        if (playlist_.empty())
            log::Error("microphone: {} holds no .wav or .mp3 file; recordings stay empty",
                       file.string());
        else
            log::Info("microphone: {} answers, one per recording, from {}", playlist_.size(),
                      file.string());
        return;
    }
    sound_ = Read(file);
}

std::shared_ptr<const AudioClip> WavMicrophone::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::Error("microphone: cannot read the sound file {}; recordings stay empty",
                   file.string());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::shared_ptr<const AudioClip> sound;
    try {
        AudioClip clip = AudioClip::Decode(file.string(), std::move(bytes));
        sound = ConvertClip(clip, kSampleRate, 1);
    } catch (const std::exception& e) {
        log::Error("microphone: the sound file does not decode ({}); recordings stay empty",
                   e.what());
        return nullptr;
    }
    if (sound)
        log::Info("microphone: playing {} ({:.2f} s) as the microphone", file.string(),
                  sound->Length());
    return sound;
}

bool WavMicrophone::Open() {
    if (!playlist_.empty()) {
        // With three files the fourth recording has next_ = 3 and takes index 0 again. next_
        // advances even when Read fails, so a bad file costs one recording and does not block the
        // rest.
        sound_ = Read(playlist_[next_ % playlist_.size()]);
        ++next_;
    }
    if (!sound_) {
        log::Error("microphone: {} has no sound to record; the clip stays empty", name_);
        return false;
    }
    startTime_ = Now();
    fed_ = 0;
    return true;
}

bool WavMicrophone::Poll() {
    // The small addend keeps a product that lands just under a whole frame from being floored to
    // the frame before.
    auto due = static_cast<std::int64_t>(std::floor((Now() - startTime_) * kSampleRate + 1e-6));
    auto fileFrames = static_cast<std::int64_t>(sound_->Frames());
    // If 8000 frames are due and the file has 6000, this appends 6000 and the loop below adds 2000
    // of silence, as 1024 and 976.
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
    // Takes in the sound that fell due between the last frame's Poll and the stop.
    Poll();
}

}  // namespace engine::audio
