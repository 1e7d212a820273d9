/*
 * Carries pushed PCM from producer threads to the audio callback through a bounded ring whose
 * frames are already at the mixer's rate. Push and Clear take turns on the producer mutex, which
 * also guards the resampler and the scratch buffer; Mix takes no lock and works from the ring and
 * the atomics. The ring counts in mix frames, so the public frame counts are scaled by sampleRate
 * / mixRate on the way out.
 */
#include "engine/media/audio/AudioStream.h"

#include <algorithm>

#include "engine/media/audio/AudioStreamState.h"
#include "engine/media/audio/MixKernels.h"

namespace engine::audio {

AudioStream::State::State(engine::audio::Channel channel, int sampleRate, int channels, int mixRate,
                          int mixChannels, std::size_t capacityFrames)
    : channel(channel),
      sampleRate(sampleRate),
      channels(channels),
      mixRate(mixRate),
      mixChannels(mixChannels),
      storedChannels(ConvertedChannels(channels, mixChannels)),
      ring(capacityFrames, storedChannels) {
    // Mixer::OpenStream checks for a null result before handing the stream out; Push takes a
    // missing resampler to mean that the input needs no conversion.
    if (sampleRate != mixRate || storedChannels != channels)
        resampler = Resampler::Create(sampleRate, channels, mixRate, mixChannels);
}

void AudioStream::State::Mix(float* out, std::size_t frames, float gain) {
    if (paused.load(std::memory_order_relaxed)) {
        // What Clear dropped is still passed over during a pause, though nothing is played or
        // counted.
        ring.SkipDropped();
        return;
    }
    float g =
        mute.load(std::memory_order_relaxed) ? 0.0f : gain * volume.load(std::memory_order_relaxed);
    const int outChannels = mixChannels;
    const int stored = storedChannels;
    // Read may deliver the frames in several pieces, so `out` moves on with each. At zero gain the
    // frames are still consumed, which keeps a muted stream's clock running.
    std::size_t taken = ring.Read(frames, [&](const float* in, std::size_t n) {
        if (g != 0.0f) {
            if (stored == 1)
                AddMonoSpread(out, in, n, outChannels, g);
            else
                AddScaled(out, in, n * outChannels, g);
        }
        out += n * outChannels;
    });
    // Only frames really read are counted, so the clock stands still while the ring is dry.
    playedMixFrames.fetch_add(static_cast<std::int64_t>(taken), std::memory_order_relaxed);
}

AudioStream::AudioStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

AudioStream::~AudioStream() = default;

std::size_t AudioStream::Push(const float* interleaved, std::size_t frames) {
    State& s = *state_;
    std::lock_guard lock(s.producer);
    if (s.closed.load() || frames == 0 || interleaved == nullptr)
        return 0;
    std::size_t free = s.ring.Free();
    if (!s.resampler)
        return s.ring.Write(interleaved, std::min(frames, free));
    // Take only as many input frames as surely fit once converted.
    std::size_t take = std::min<std::size_t>(
        frames, static_cast<std::size_t>(static_cast<double>(free) * s.sampleRate / s.mixRate));
    // The estimate may still exceed the worst case, so it shrinks by a sixteenth, at least one
    // frame, at a time. With 4800 mix frames free at 48000 Hz, a 44100 Hz stream starts at 4410
    // input frames and tries 4135 next.
    while (take > 0 && s.resampler->MaxOutput(take) > free)
        take -= std::max<std::size_t>(1, take / 16);
    if (take == 0)
        return 0;
    s.scratch.clear();
    if (!s.resampler->Convert(interleaved, take, s.scratch))
        return 0;
    s.ring.Write(s.scratch.data(), s.scratch.size() / s.storedChannels);
    return take;
}

void AudioStream::Clear() {
    State& s = *state_;
    // Held over both steps, so no Push can convert with the old history between the drop and the
    // reset.
    std::lock_guard lock(s.producer);
    s.ring.DropWritten();
    if (s.resampler)
        s.resampler->Reset();
}

std::size_t AudioStream::BufferedFrames() const {
    const State& s = *state_;
    return static_cast<std::size_t>(static_cast<double>(s.ring.Held()) * s.sampleRate / s.mixRate);
}

std::size_t AudioStream::CapacityFrames() const {
    const State& s = *state_;
    return static_cast<std::size_t>(static_cast<double>(s.ring.CapacityFrames()) * s.sampleRate /
                                    s.mixRate);
}

std::int64_t AudioStream::PlayedFrames() const {
    const State& s = *state_;
    return static_cast<std::int64_t>(static_cast<double>(s.playedMixFrames.load()) * s.sampleRate /
                                     s.mixRate);
}

void AudioStream::SetPaused(bool paused) {
    state_->paused.store(paused);
}
bool AudioStream::Paused() const {
    return state_->paused.load();
}
void AudioStream::SetVolume(float volume) {
    state_->volume.store(ClampVolume(volume));
}
float AudioStream::Volume() const {
    return state_->volume.load();
}
void AudioStream::SetMute(bool mute) {
    state_->mute.store(mute);
}
bool AudioStream::Mute() const {
    return state_->mute.load();
}
void AudioStream::Close() {
    // Waits for a Push in progress; once Close returns, no later Push can write.
    std::lock_guard lock(state_->producer);
    state_->closed.store(true);
}
bool AudioStream::Closed() const {
    return state_->closed.load();
}
engine::audio::Channel AudioStream::Channel() const {
    return state_->channel;
}
int AudioStream::SampleRate() const {
    return state_->sampleRate;
}
int AudioStream::Channels() const {
    return state_->channels;
}

}  // namespace engine::audio
