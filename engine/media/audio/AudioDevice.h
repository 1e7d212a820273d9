// Where the mix goes: something that pulls Mixer::Render. Two backends with this interface:
// SdlAudioDevice (a sound card, pulled from SDL's audio thread) and NullAudioDevice (no sound
// card, pulled from the frame loop, for tests and machines without audio). AudioOutput owns one
// and replaces a lost device with a null one.
#pragma once

#include <string_view>

namespace engine::audio {

class Mixer;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    virtual std::string_view Name() const = 0;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;

    // Main thread: starts pulling `mixer` (which must outlive the device); `now` is the frame
    // loop's real time.
    virtual void Start(Mixer& mixer, double now) = 0;
    // Main thread, once a frame: the null device renders here what is due by `now`.
    virtual void Pump(double now) { (void)now; }
    // True once the device has gone (unplugged); it then pulls nothing more.
    virtual bool Lost() const { return false; }
};

}  // namespace engine::audio
