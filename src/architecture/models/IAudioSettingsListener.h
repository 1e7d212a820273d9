// The audio side of the settings: told by the settings model after a changed value was saved, so
// that it re-applies volumes and switches to its channels. The audio controller implements it
// and attaches itself with ISettingModel::SetAudioSettingsListener; while none is attached the
// settings are only saved.
#pragma once

namespace sprout {

class IAudioSettingsListener {
  public:
    virtual ~IAudioSettingsListener() = default;

    virtual void ApplyBGMVolume() = 0;
    virtual void ApplySoundVolume() = 0;
    virtual void ApplyVoiceVolume() = 0;
    // Re-applies all three on/off switches.
    virtual void ApplySwitches() = 0;
};

}  // namespace sprout
