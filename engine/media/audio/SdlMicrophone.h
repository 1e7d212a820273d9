// The device's microphone through SDL2 capture (the default capture device, opened at Start and
// closed at Stop). SDL's capture thread only copies the device's frames into a ring; each frame
// the main thread converts them to 16 kHz mono (libswresample) and appends them to the clip.
// The ring holds 2 s, so a stalled frame loop loses the oldest sound only past that (logged).
// No capture device: Start logs and returns false, the clip stays empty. A device that goes
// away ends the recording with what it has. Main thread, except the capture callback.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/media/audio/Microphone.h"
#include "engine/media/audio/Resampler.h"
#include "engine/media/audio/SampleRing.h"
#include "engine/media/audio/SdlAudioSubsystem.h"

namespace engine::audio {

class SdlMicrophone final : public Microphone {
  public:
    explicit SdlMicrophone(FrameLoop& loop);
    ~SdlMicrophone() override;

    std::string_view Name() const override { return "the SDL capture device"; }

  protected:
    bool Open() override;
    bool Poll() override;
    void Close() override;

  private:
    static void Callback(void* user, unsigned char* stream, int bytes);
    void Drain();
    void CloseDevice();

    std::unique_ptr<SdlAudioSubsystem> subsystem_;
    unsigned device_ = 0;
    int deviceRate_ = 0;
    int deviceChannels_ = 0;
    std::unique_ptr<SampleRing> ring_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> raw_;
    std::vector<float> converted_;
    std::atomic<std::uint64_t> overflowFrames_{0};
};

}  // namespace engine::audio
