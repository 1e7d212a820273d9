/*
 * Connects a mixer to an output device and drives both from the frame loop. The factories all end
 * in OpenDevice, which fits the mixer's format to the device before the constructor starts the
 * device and subscribes Frame to updates. Each frame pumps the device, swaps in a null device if
 * it was lost, then updates the mixer. The device pulls from the mixer, so it is started after the
 * mixer exists and destroyed before it.
 */
#include "engine/media/audio/AudioOutput.h"

#include "engine/core/Log.h"
#include "engine/media/audio/SdlAudioDevice.h"

namespace engine::audio {

std::unique_ptr<AudioOutput> AudioOutput::Open(const Settings& settings, FrameLoop& loop) {
    std::string choice = settings.GetString("audioDevice", "sdl");
    if (choice == "null") {
        log::Info(
            "audio: audioDevice is \"null\": no sound, the mix is rendered on the frame "
            "clock");
        return OpenNull(loop);
    }
    if (choice != "sdl")
        log::Warning(
            "audio: unknown audioDevice \"{}\" (expected \"sdl\" or \"null\"); trying "
            "\"sdl\"",
            choice);
    if (auto device = SdlAudioDevice::Open({}))
        return OpenDevice(std::move(device), loop);
    log::Warning("audio: no sound card; using the null device (no sound)");
    return OpenNull(loop);
}

std::unique_ptr<AudioOutput> AudioOutput::OpenNull(FrameLoop& loop,
                                                   NullAudioDevice::Options options) {
    return OpenDevice(std::make_unique<NullAudioDevice>(options), loop);
}

std::unique_ptr<AudioOutput> AudioOutput::OpenDevice(std::unique_ptr<AudioDevice> device,
                                                     FrameLoop& loop, MixerFormat format) {
    // Only these two fields of the caller's format are overwritten; the rest reaches the mixer as
    // given.
    format.sampleRate = device->SampleRate();
    format.channels = device->Channels();
    return std::unique_ptr<AudioOutput>(new AudioOutput(std::move(device), loop, format));
}

AudioOutput::AudioOutput(std::unique_ptr<AudioDevice> device, FrameLoop& loop, MixerFormat format)
    : loop_(loop), mixer_(Mixer::Create(format)), device_(std::move(device)) {
    // The cast gives nullptr for any other kind of device, which is what Null() then reports.
    null_ = dynamic_cast<NullAudioDevice*>(device_.get());
    device_->Start(*mixer_, loop_.RealtimeSinceStartup());
    loop_.OnUpdate(lifetime_, [this] { Frame(); });
}

AudioOutput::~AudioOutput() {
    // The device first: it may be calling the mixer from its own thread.
    device_.reset();
}

void AudioOutput::Frame() {
    device_->Pump(loop_.RealtimeSinceStartup());
    if (device_->Lost()) {
        log::Warning(
            "audio: the output device \"{}\" was lost; the null device takes over (no "
            "sound)",
            device_->Name());
        // The mixer carries on unchanged, so the replacement is built to its rate and channel
        // count.
        const MixerFormat& format = mixer_->Format();
        // Destroyed before the replacement starts, so the two never pull the mixer at the same
        // time.
        device_.reset();
        auto null = std::make_unique<NullAudioDevice>(
            NullAudioDevice::Options{format.sampleRate, format.channels});
        null_ = null.get();
        device_ = std::move(null);
        device_->Start(*mixer_, loop_.RealtimeSinceStartup());
    }
    // An end callback may destroy this output; the mixer stays alive until Update returns.
    std::shared_ptr<Mixer> mixer = mixer_;
    mixer->Update();
}

}  // namespace engine::audio
