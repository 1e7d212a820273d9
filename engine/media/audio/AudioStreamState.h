// The inside of an AudioStream, shared by the stream's producers and the mixer's audio thread.
// Producers (Push, Clear) take `producer`; the audio thread touches only the ring's consumer side
// and the atomics, never the mutex, and Mix allocates nothing.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/media/audio/AudioStream.h"
#include "engine/media/audio/Resampler.h"
#include "engine/media/audio/SampleRing.h"

namespace engine::audio {

struct AudioStream::State {
    State(engine::audio::Channel channel, int sampleRate, int channels, int mixRate,
          int mixChannels, std::size_t capacityFrames);

    // Audio thread: adds up to `frames` frames, times `gain` (the channel's) and the stream's own
    // volume, into `out` (interleaved, `mixChannels`); silence where the ring runs dry.
    void Mix(float* out, std::size_t frames, float gain);

    const engine::audio::Channel channel;
    const int sampleRate;
    const int channels;
    const int mixRate;
    const int mixChannels;
    const int storedChannels;  // 1 for mono, else mixChannels

    SampleRing ring;  // at mixRate

    std::mutex producer;
    std::unique_ptr<Resampler> resampler;  // null when no conversion is needed
    std::vector<float> scratch;

    std::atomic<bool> closed{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> mute{false};
    std::atomic<float> volume{1.0f};
    std::atomic<std::int64_t> playedMixFrames{0};
};

}  // namespace engine::audio
