// SDL's audio subsystem held open for as long as this object lives (SDL counts the holders, so
// the renderer's own SDL_Init and this do not interfere). Ok() is false, and the reason logged,
// when SDL has no audio driver. The driver is SDL's choice unless SDL_AUDIODRIVER names one
// ("dummy" and "disk" in tests). Main thread.
#pragma once

namespace engine::audio {

class SdlAudioSubsystem {
  public:
    SdlAudioSubsystem();
    ~SdlAudioSubsystem();
    SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
    SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;

    bool Ok() const { return ok_; }

  private:
    bool ok_ = false;
};

}  // namespace engine::audio
