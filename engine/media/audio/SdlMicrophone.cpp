/*
 * Records from an SDL capture device as mono float audio at kSampleRate. Open starts the device,
 * and SDL's thread then runs Callback, which copies frames into ring_ and counts those that do not
 * fit. Poll empties the ring through Drain, which converts where needed and passes the samples to
 * Append. Close stops the capture before it drains and flushes, so the end of the recording is
 * kept. Open unpauses last because Callback relies on ring_ and deviceChannels_.
 */
#include "engine/media/audio/SdlMicrophone.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine::audio {

SdlMicrophone::SdlMicrophone(FrameLoop& loop) : Microphone(loop) {}

SdlMicrophone::~SdlMicrophone() {
    Stop();
    CloseDevice();
}

bool SdlMicrophone::Open() {
    if (!subsystem_)
        subsystem_ = std::make_unique<SdlAudioSubsystem>();
    if (!subsystem_->Ok()) {
        log::Error("microphone: no audio driver; the clip stays empty");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlMicrophone::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device's own rate and channels: converting here keeps the whole recording exact.
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 1, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) {
        log::Error("microphone: no capture device ({}); the clip stays empty", SDL_GetError());
        return false;
    }
    deviceRate_ = have.freq;
    deviceChannels_ = have.channels;
    // Two seconds of room: at 48000 Hz, 96000 frames may arrive between two drains before any are
    // lost.
    ring_ =
        std::make_unique<SampleRing>(static_cast<std::size_t>(deviceRate_) * 2, deviceChannels_);
    resampler_.reset();
    if (deviceRate_ != kSampleRate || deviceChannels_ != 1) {
        resampler_ = Resampler::Create(deviceRate_, deviceChannels_, kSampleRate, 1);
        if (!resampler_) {
            SDL_CloseAudioDevice(id);
            log::Error("microphone: cannot convert {} Hz × {}; the clip stays empty", deviceRate_,
                       deviceChannels_);
            return false;
        }
    }
    overflowFrames_.store(0);
    device_ = id;
    SDL_PauseAudioDevice(device_, 0);
    log::Info("microphone: SDL capture on the {} driver at {} Hz × {}", SDL_GetCurrentAudioDriver(),
              deviceRate_, deviceChannels_);
    return true;
}

void SdlMicrophone::Callback(void* user, unsigned char* stream, int bytes) {
    auto* self = static_cast<SdlMicrophone*>(user);
    std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * self->deviceChannels_);
    std::size_t written = self->ring_->Write(reinterpret_cast<const float*>(stream), frames);
    if (written < frames)
        self->overflowFrames_.fetch_add(frames - written, std::memory_order_relaxed);
}

void SdlMicrophone::Drain() {
    raw_.clear();
    // The ring may hand over two pieces when the data wraps; raw_ joins them for a single
    // conversion.
    ring_->Read(ring_->Held(), [&](const float* frames, std::size_t n) {
        raw_.insert(raw_.end(), frames, frames + n * deviceChannels_);
    });
    // Reading and zeroing in one step means a loss that Callback adds meanwhile is reported by the
    // next Drain.
    if (std::uint64_t lost = overflowFrames_.exchange(0); lost > 0)
        log::Warning("microphone: {} frames were lost while the frame loop stalled", lost);
    if (!resampler_) {
        // Without a resampler the device is mono, so samples and frames are the same count.
        Append(raw_.data(), raw_.size());
        return;
    }
    converted_.clear();
    resampler_->Convert(raw_.data(), raw_.size() / deviceChannels_, converted_);
    Append(converted_.data(), converted_.size());
}

bool SdlMicrophone::Poll() {
    if (device_ == 0)
        return false;
    // Drained before the status is checked, so frames from a device that has just stopped still
    // reach the clip.
    Drain();
    return SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED;
}

void SdlMicrophone::Close() {
    if (device_ == 0)
        return;
    // Closing joins the capture thread; what it delivered before is then all in the ring.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    Drain();
    if (resampler_) {
        converted_.clear();
        resampler_->Flush(converted_);
        Append(converted_.data(), converted_.size());
    }
}

// Unlike Close, this leaves whatever is still in the ring undelivered.
void SdlMicrophone::CloseDevice() {
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace engine::audio
