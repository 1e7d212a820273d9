// The six audio settings as observable values (read with Get, assign with Set). A Set to a new
// value saves it at once and tells the attached audio listener.
#pragma once

#include "engine/core/Observable.h"
#include "src/architecture/IModel.h"
#include "src/architecture/models/IAudioSettingsListener.h"

namespace sprout {

class ISettingModel : public IModel {
  public:
    virtual engine::Observable<float>& BGMVolume() = 0;
    virtual engine::Observable<float>& SoundVolume() = 0;
    virtual engine::Observable<float>& VoiceVolume() = 0;
    virtual engine::Observable<bool>& BGMSwitch() = 0;
    virtual engine::Observable<bool>& SoundSwitch() = 0;
    virtual engine::Observable<bool>& VoiceSwitch() = 0;

    // Not owned: the listener detaches (nullptr) before it is destroyed.
    virtual void SetAudioSettingsListener(IAudioSettingsListener* listener) = 0;
};

}  // namespace sprout
