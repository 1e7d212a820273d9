// A stream of PCM pushed into the mixer from outside, for audio that is decoded as it plays (a
// video's sound track). Opened with Mixer::OpenStream(channel, sampleRate, channels), which gives a
// std::shared_ptr<AudioStream>; the mixer plays whatever has been pushed, on that channel (its
// volume and mute apply), and plays silence while the stream is empty.
//
// Threads: every member may be called from any thread (a decoder thread pushes, the main thread
// pauses or sets the volume). Push converts the frames to the mixer's rate (libswresample) on the
// calling thread and copies them into a bounded ring; the audio callback only reads the ring.
// Push never blocks on the audio thread and never waits for room: it takes what fits and returns
// how many of the given frames it took, so a decoder retries the rest later.
//
// Lifetime: the stream stops playing at Close() or when the last shared_ptr held outside the
// mixer is dropped; the mixer lets go of it at its next frame update. Pushing into a closed
// stream takes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/media/audio/Channel.h"

namespace engine::audio {

class AudioStream {
  public:
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // `frames` frames of `Channels()` interleaved floats in [-1, 1] at `SampleRate()`. Returns the
    // number of frames taken (0 when the ring is full or the stream is closed).
    std::size_t Push(const float* interleaved, std::size_t frames);
    // Drops everything pushed and not yet played (a seek), and the resampler's history.
    void Clear();
    // Frames pushed and not yet played, counted at the stream's own rate.
    std::size_t BufferedFrames() const;
    // How many frames, at the stream's own rate, the ring holds when full.
    std::size_t CapacityFrames() const;
    // Frames played out of this stream since it opened (at the stream's rate; cleared frames do
    // not count): the stream's audio clock.
    std::int64_t PlayedFrames() const;
    // While paused the mixer takes nothing from the stream and plays nothing of it.
    void SetPaused(bool paused);
    bool Paused() const;
    // The stream's own volume (0..1, clamped) and mute, applied before the channel's.
    void SetVolume(float volume);
    float Volume() const;
    void SetMute(bool mute);
    bool Mute() const;
    // Ends the stream: the mixer stops playing it and Push takes nothing from then on.
    void Close();
    bool Closed() const;

    engine::audio::Channel Channel() const;
    int SampleRate() const;
    int Channels() const;

    struct State;
    // Made by the mixer.
    explicit AudioStream(std::unique_ptr<State> state);
    State& Internal() { return *state_; }

  private:
    std::unique_ptr<State> state_;
};

}  // namespace engine::audio
