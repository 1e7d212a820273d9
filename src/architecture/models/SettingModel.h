// Settings model. OnInit loads the six values from the settings storage (sound volume, music
// volume, voice volume, sound switch, music switch, voice switch), then subscribes to each: every
// later change is saved and passed to the audio listener. Loading writes nothing to the store.
//
// The platform has no separate audio toolkit with global settings to mirror, so the values are
// not copied anywhere else.
#pragma once

#include <functional>

#include "engine/core/Lifetime.h"
#include "engine/core/Observable.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/architecture/storage/IStorageSettingUtility.h"

namespace sprout {

class SettingModel final : public ISettingModel {
  public:
    engine::Observable<float>& BGMVolume() override { return bgmVolume_; }
    engine::Observable<float>& SoundVolume() override { return soundVolume_; }
    engine::Observable<float>& VoiceVolume() override { return voiceVolume_; }
    engine::Observable<bool>& BGMSwitch() override { return bgmSwitch_; }
    engine::Observable<bool>& SoundSwitch() override { return soundSwitch_; }
    engine::Observable<bool>& VoiceSwitch() override { return voiceSwitch_; }

    void SetAudioSettingsListener(IAudioSettingsListener* listener) override {
        listener_ = listener;
    }

    void OnInit() override;

  private:
    template <class T>
    void OnChange(engine::Observable<T>& property, std::function<void(const T&)> handler);

    engine::Observable<float> bgmVolume_{1.0f};
    engine::Observable<float> soundVolume_{1.0f};
    engine::Observable<float> voiceVolume_{1.0f};
    engine::Observable<bool> bgmSwitch_{true};
    engine::Observable<bool> soundSwitch_{true};
    engine::Observable<bool> voiceSwitch_{true};

    IStorageSettingUtility* storage_ = nullptr;
    IAudioSettingsListener* listener_ = nullptr;
    engine::Lifetime lifetime_;  // ends the subscriptions with the model
};

}  // namespace sprout
