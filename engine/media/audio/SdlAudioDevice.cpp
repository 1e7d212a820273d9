/*
 * Plays the mixer through SDL's audio output. Open asks for float samples, keeps the rate and
 * buffer size SDL actually gave and leaves the device paused; Start hands over the mixer and
 * unpauses, after which SDL's thread runs Callback for each buffer. Callback reaches the object
 * and its mixer through plain pointers, so both must stay alive until the device is closed.
 */
#include "engine/media/audio/SdlAudioDevice.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/media/audio/Mixer.h"

namespace engine::audio {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(Options options) {
    auto subsystem = std::make_unique<SdlAudioSubsystem>();
    if (!subsystem->Ok())
        return nullptr;
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    SDL_AudioSpec want{};
    want.freq = options.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(options.channels);
    want.samples = static_cast<Uint16>(options.bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // Opened paused: the callback starts only once Start has given it a mixer.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        log::Warning("audio: no output device ({} driver): {}",
                     SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no",
                     SDL_GetError());
        return nullptr;
    }
    // Moved in once the device is open; on the early return above, the local variable lets go of
    // the subsystem.
    device->subsystem_ = std::move(subsystem);
    device->device_ = id;
    device->name_ = std::string("sdl/") + SDL_GetCurrentAudioDriver();
    device->sampleRate_ = have.freq;
    device->channels_ = have.channels;
    device->bufferFrames_ = have.samples;
    log::Info("audio: output on SDL's {} driver, {} Hz × {} channels, {} frames a buffer",
              SDL_GetCurrentAudioDriver(), have.freq, static_cast<int>(have.channels),
              static_cast<int>(have.samples));
    return device;
}

// This body runs before the members are destroyed, so the device is closed before subsystem_ lets
// go of SDL audio.
SdlAudioDevice::~SdlAudioDevice() {
    // Closing waits for a callback in progress, so the mixer is not touched after this.
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
}

void SdlAudioDevice::Start(Mixer& mixer, double) {
    // The lock keeps Callback from running while mixer_ changes, should the device already be
    // playing.
    SDL_LockAudioDevice(device_);
    mixer_ = &mixer;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

bool SdlAudioDevice::Lost() const {
    return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::Callback(void* user, unsigned char* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    // With two channels, 8192 bytes are 8192 / (4 × 2) = 1024 frames.
    auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * self->channels_);
    if (self->mixer_)
        self->mixer_->Render(reinterpret_cast<float*>(stream), frames);
    else
        SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
}

}  // namespace engine::audio
