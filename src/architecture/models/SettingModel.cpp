/*
 * Loads the six audio settings into observables, then subscribes to each so that a later change is
 * first stored and then announced to the audio listener.
 */
#include "src/architecture/models/SettingModel.h"

#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

// Observable::Subscribe delivers the current value at once; that first call is the value just
// loaded, so it is skipped rather than saved back (an empty store stays empty until a change).
template <class T>
void SettingModel::OnChange(engine::Observable<T>& property,
                            std::function<void(const T&)> handler) {
    // Tied to lifetime_ because the handlers capture this and must not outlive the model.
    property.Subscribe(lifetime_,
                       [handler = std::move(handler), first = true](const T& value) mutable {
                           // The flag lives in this subscription's own lambda, so each property
                           // skips its own initial call.
                           if (first) {
                               first = false;
                               return;
                           }
                           handler(value);
                       });
}

void SettingModel::OnInit() {
    storage_ = &GetArchitecture().GetUtility<IStorageSettingUtility>();

    // Loading must come before subscribing. With a stored 0.4 and the reverse order, the skipped
    // call would carry the default 1.0 and the 0.4 would be saved back.
    soundVolume_.Set(storage_->LoadSoundVolume());
    bgmVolume_.Set(storage_->LoadBgmVolume());
    voiceVolume_.Set(storage_->LoadVoiceVolume());
    soundSwitch_.Set(storage_->LoadSoundSwitch());
    bgmSwitch_.Set(storage_->LoadBgmSwitch());
    voiceSwitch_.Set(storage_->LoadVoiceSwitch());

    // The type is written out because T cannot be deduced from a lambda passed as a std::function.
    OnChange<float>(bgmVolume_, [this](float value) {
        storage_->SaveBgmVolume(value);
        // The listener is optional; without one the change is still stored.
        if (listener_)
            listener_->ApplyBGMVolume();
    });
    OnChange<float>(soundVolume_, [this](float value) {
        storage_->SaveSoundVolume(value);
        if (listener_)
            listener_->ApplySoundVolume();
    });
    OnChange<float>(voiceVolume_, [this](float value) {
        storage_->SaveVoiceVolume(value);
        if (listener_)
            listener_->ApplyVoiceVolume();
    });
    OnChange<bool>(soundSwitch_, [this](bool on) {
        storage_->SaveSoundSwitch(on);
        if (listener_)
            listener_->ApplySwitches();
    });
    OnChange<bool>(bgmSwitch_, [this](bool on) {
        storage_->SaveBgmSwitch(on);
        if (listener_)
            listener_->ApplySwitches();
    });
    OnChange<bool>(voiceSwitch_, [this](bool on) {
        storage_->SaveVoiceSwitch(on);
        if (listener_)
            listener_->ApplySwitches();
    });
}

}  // namespace sprout
