/*
 * Stands in for a sound card by pulling the mixer from the frame loop: Start fixes the time
 * origin, Pump turns the time since then into a frame count and renders up to it, and WriteWav
 * saves what was recorded.
 */
#include "engine/media/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/media/audio/Mixer.h"
#include "engine/media/audio/WavWriter.h"

namespace engine::audio {

NullAudioDevice::NullAudioDevice(Options options) : options_(options) {
    // At least one frame a block, since Pump would never advance with blocks of zero.
    options_.blockFrames = std::max(options_.blockFrames, 1);
    block_.resize(static_cast<std::size_t>(options_.blockFrames) * options_.channels);
}

void NullAudioDevice::Start(Mixer& mixer, double now) {
    mixer_ = &mixer;
    start_ = now;
    rendered_ = 0;
}

void NullAudioDevice::Pump(double now) {
    if (!mixer_)
        return;
    // Frames due are counted from Start, so rounding never accumulates into drift.
    auto due = static_cast<std::int64_t>(std::floor((now - start_) * options_.sampleRate + 1e-6));
    // At 48000 Hz, a Pump 1/60 s after Start owes 800 frames: a block of 512, then one of 288.
    while (rendered_ < due) {
        auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(due - rendered_, options_.blockFrames));
        mixer_->Render(block_.data(), n);
        if (options_.record)
            recorded_.insert(recorded_.end(), block_.begin(),
                             block_.begin() + static_cast<std::ptrdiff_t>(n * options_.channels));
        rendered_ += static_cast<std::int64_t>(n);
    }
}

bool NullAudioDevice::WriteWav(const std::filesystem::path& path) const {
    return WriteWavFile(path, recorded_.data(), recorded_.size() / options_.channels,
                        options_.channels, options_.sampleRate);
}

}  // namespace engine::audio
