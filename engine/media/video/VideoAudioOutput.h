// Where a video's sound track goes: in the app, a mixer stream (MixerAudioOutput.h wraps
// engine::audio::AudioStream); in tests, a recorder. The player opens one on the main thread once
// the file's sound format is known, through a VideoAudioOpener; the decoding thread pushes into
// it while the main thread pauses it.
//
// Threads: Push from the decoding thread; the rest from the main thread; an implementation must
// allow both at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine::video {

class VideoAudioOutput {
  public:
    virtual ~VideoAudioOutput() = default;
    // `frames` frames of interleaved floats at the rate and channel count it was opened with;
    // returns how many it took (it never waits for room; the decoder offers the rest later).
    virtual std::size_t Push(const float* interleaved, std::size_t frames) = 0;
    // Drops what was pushed and not yet played.
    virtual void Clear() = 0;
    virtual void SetPaused(bool paused) = 0;
    // Frames played out so far (the output's clock); the player holds the sound while it is
    // ahead of the picture.
    virtual std::int64_t PlayedFrames() const = 0;
};

// Opens an output for `rate` frames a second of `channels` (1 or 2) interleaved channels;
// nullptr when there is nowhere to play it (the video then plays silent).
using VideoAudioOpener = std::function<std::shared_ptr<VideoAudioOutput>(int rate, int channels)>;

}  // namespace engine::video
