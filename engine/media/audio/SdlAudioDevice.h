// A sound card through SDL2 (SDL_OpenAudioDevice): SDL's audio thread calls the mixer's Render
// for every buffer. Float output; the rate is the device's own (the mixer is made at Rate()), the
// channel count is the one asked for (SDL converts if the card has another).
//
// Open returns nullptr and logs when there is no driver or no output device. Lost() turns true
// when SDL reports the device stopped (unplugged, SDL_AUDIODEVICEREMOVED); it is polled, so it
// works whether or not anyone reads SDL's event queue. Main thread, except the callback.
#pragma once

#include <memory>
#include <string>

#include "engine/media/audio/AudioDevice.h"
#include "engine/media/audio/SdlAudioSubsystem.h"

namespace engine::audio {

class SdlAudioDevice final : public AudioDevice {
  public:
    struct Options {
        int sampleRate = 48000;  // asked for; the device may give another
        int channels = 2;
        int bufferFrames = 1024;
    };

    static std::unique_ptr<SdlAudioDevice> Open(Options options);
    ~SdlAudioDevice() override;

    std::string_view Name() const override { return name_; }
    int SampleRate() const override { return sampleRate_; }
    int Channels() const override { return channels_; }
    int BufferFrames() const { return bufferFrames_; }
    void Start(Mixer& mixer, double now) override;
    bool Lost() const override;

  private:
    SdlAudioDevice() = default;
    static void Callback(void* user, unsigned char* stream, int bytes);

    std::unique_ptr<SdlAudioSubsystem> subsystem_;
    unsigned device_ = 0;
    std::string name_;
    int sampleRate_ = 0;
    int channels_ = 0;
    int bufferFrames_ = 0;
    Mixer* mixer_ = nullptr;
};

}  // namespace engine::audio
