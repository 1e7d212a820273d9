/*
 * Runs a recording as a fixed-length buffer that a backend fills through Append. The loop's update
 * calls Frame, which polls the backend and ends the recording when the device goes or the buffer
 * is full. Append works only while recording_ is true, so that flag rules the order of steps at
 * both ends.
 */
#include "engine/media/audio/Microphone.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::audio {

Microphone::Microphone(FrameLoop& loop) : loop_(loop) {
    clip_.address = "Microphone";
    clip_.name = "Microphone";
    clip_.channels = 1;
    clip_.frequency = kSampleRate;
    loop_.OnUpdate(lifetime_, [this] { Frame(); });
}

Microphone::~Microphone() = default;

bool Microphone::Start(double maxSeconds) {
    // Comes before the clear, as closing the old recording may still append to the old clip.
    Stop();
    clip_.samples.clear();
    position_ = 0;
    // Written as a negation so that NaN is refused too.
    if (!(maxSeconds > 0)) {
        log::Error("microphone: a recording of {} s is not possible", maxSeconds);
        return false;
    }
    if (!Open())
        return false;
    // 2.5 s gives 40,000 silent frames.
    clip_.samples.assign(static_cast<std::size_t>(std::llround(maxSeconds * kSampleRate)), 0.0f);
    recording_ = true;
    log::Info("microphone: recording from {} for at most {} s", Name(), maxSeconds);
    return true;
}

void Microphone::Stop() {
    if (!recording_)
        return;
    // Close must run before recording_ drops, or Append would refuse the backend's last frames.
    Close();
    recording_ = false;
    log::Info("microphone: stopped at {:.2f} s", static_cast<double>(position_) / kSampleRate);
}

std::size_t Microphone::Append(const float* frames, std::size_t count) {
    if (!recording_)
        return 0;
    // position_ never passes the clip's size, so this cannot wrap below zero. With room for 100
    // frames, a block of 160 has 60 dropped.
    std::size_t room = clip_.samples.size() - static_cast<std::size_t>(position_);
    std::size_t taken = std::min(count, room);
    std::copy(frames, frames + taken, clip_.samples.begin() + position_);
    position_ += static_cast<std::int64_t>(taken);
    return taken;
}

void Microphone::Frame() {
    if (!recording_)
        return;
    if (!Poll()) {
        Close();
        recording_ = false;
        log::Warning("microphone: {} has gone; the recording ends at {:.2f} s", Name(),
                     static_cast<double>(position_) / kSampleRate);
        return;
    }
    if (static_cast<std::size_t>(position_) >= clip_.samples.size()) {
        Close();
        recording_ = false;
        log::Info("microphone: the clip is full ({:.2f} s)",
                  static_cast<double>(position_) / kSampleRate);
    }
}

}  // namespace engine::audio
