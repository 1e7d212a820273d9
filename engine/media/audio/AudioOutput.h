// The runner's entry point to sound: a mixer and the device that plays it, driven by the frame
// loop. Open picks the device from the settings:
//   audioDevice = "sdl" (default): the sound card through SDL2; when there is none, the null
//                 device, with a log line saying so;
//   audioDevice = "null": the null device (no sound, the mix rendered on the frame clock).
// Every frame it pumps the device (the null device renders there), replaces a device that has
// been lost (unplugged) by a null device of the same format with a log line, so sources play
// on in silence, and calls Mixer::Update (end events, clean-up).
//
// Main thread. The mixer lives as long as the output (and as long as anyone holds it); the
// frame loop must outlive the output.
#pragma once

#include <memory>

#include "engine/core/FrameLoop.h"
#include "engine/core/Settings.h"
#include "engine/media/audio/AudioDevice.h"
#include "engine/media/audio/Mixer.h"
#include "engine/media/audio/NullAudioDevice.h"

namespace engine::audio {

class AudioOutput {
  public:
    static std::unique_ptr<AudioOutput> Open(const Settings& settings, FrameLoop& loop);
    // The null device (tests: `options.record` keeps the output).
    static std::unique_ptr<AudioOutput> OpenNull(FrameLoop& loop,
                                                 NullAudioDevice::Options options = {});
    // Any device; the mixer takes the device's format.
    static std::unique_ptr<AudioOutput> OpenDevice(std::unique_ptr<AudioDevice> device,
                                                   FrameLoop& loop, MixerFormat format = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    Mixer& GetMixer() { return *mixer_; }
    const std::shared_ptr<Mixer>& SharedMixer() const { return mixer_; }
    AudioDevice& Device() { return *device_; }
    // The null device when it is the one playing, else nullptr.
    NullAudioDevice* Null() { return null_; }

  private:
    AudioOutput(std::unique_ptr<AudioDevice> device, FrameLoop& loop, MixerFormat format);
    void Frame();

    FrameLoop& loop_;
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<AudioDevice> device_;
    NullAudioDevice* null_ = nullptr;
    Lifetime lifetime_;
};

}  // namespace engine::audio
