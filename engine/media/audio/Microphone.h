// Recording into a clip at 16,000 Hz mono, like a game engine's microphone: Start(maxSeconds)
// makes a clip of exactly maxSeconds (silence) and fills it from the start as sound arrives;
// recording stops by itself when the clip is full. Stop ends it early: the clip keeps its full
// length, the part after Position() stays silent.
//
// Backends (MicrophoneFactory picks one): SdlMicrophone, the device's capture through SDL2;
// WavMicrophone, a sound file played into the clip at its real pace on the frame clock.
//
// Main thread only: the clip is filled in the frame loop (each frame takes what the device has
// delivered), so Clip() and Position() change only between frames. Errors: Start returns false
// and logs when there is nothing to record from; the clip is then empty (no frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/AudioClip.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"

namespace engine::audio {

class Microphone {
  public:
    static constexpr int kSampleRate = 16000;

    virtual ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    virtual std::string_view Name() const = 0;

    // A new recording replaces the clip (a recording in progress is stopped first).
    bool Start(double maxSeconds);
    void Stop();
    bool IsRecording() const { return recording_; }
    // Frames recorded into the clip so far.
    std::int64_t Position() const { return position_; }
    const AudioClip& Clip() const { return clip_; }

  protected:
    explicit Microphone(FrameLoop& loop);

    // Begins capture; false (logged) when it cannot.
    virtual bool Open() = 0;
    // Once a frame while recording: Append what has arrived. False when the device has gone
    // (the recording then ends with what it has).
    virtual bool Poll() = 0;
    // Ends capture and Appends what is left.
    virtual void Close() = 0;

    // Adds 16 kHz mono frames; those past the clip's end are dropped. Returns frames taken.
    std::size_t Append(const float* frames, std::size_t count);
    double Now() const { return loop_.RealtimeSinceStartup(); }

  private:
    void Frame();

    FrameLoop& loop_;
    AudioClip clip_;
    std::int64_t position_ = 0;
    bool recording_ = false;
    Lifetime lifetime_;
};

}  // namespace engine::audio
