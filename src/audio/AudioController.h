// The audio controller: the module's three channels (sound effects, music, voice) under the
// settings' volumes and on/off switches. Scene audio items register their sources with it per
// channel; sound effects and the encouragement voice after a passed question it plays itself,
// loading them by address through Platform::Current().Assets().
//
// Reached scene-wide as AudioController::Instance(), but owned by the app, which makes it once the
// models exist and keeps it while panels may play:
//
//   audioController_ = std::make_unique<AudioController>(
//       audio_->SharedMixer(), OrrinArchitecture::Get<ISettingModel>(), panels_.Root());
//
// The constructor sets the instance, attaches itself to the settings model as its audio listener
// and applies the three volumes and the switches (the settings model only reports changes, not
// the values it loaded); the destructor detaches and clears the instance. The settings model and
// the frame loop must outlive it; the mixer and the host node may go first (plays are then
// logged and dropped).
//
// Volumes: an item plays at its authored volume × its channel's volume; the controller's own
// music source at BGMVolume × 0.5. Switches mute items (and the music source) of a channel that
// is off. The encouragement source follows SoundVolume and is never muted by a switch:
// PlayQuestionPassTip checks SoundSwitch itself.
//
// Error policy: the play operations start work nobody awaits; a clip that does not load is
// logged there ("没有这个音频 " + address for sound effects) and nothing plays. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "engine/media/audio/Mixer.h"
#include "engine/media/audio/Source.h"
#include "engine/ui/Node.h"
#include "src/architecture/models/IAudioSettingsListener.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/audio/AudioItemType.h"

namespace sprout {

class SceneAudioItem;

class AudioController final : public IAudioSettingsListener {
  public:
    // An index in [0, count); tests pass their own to choose the encouragement clip.
    using RandomIndex = std::function<int(int count)>;

    // One-shot sound objects are made as children of `oneShotParent`. Throws std::logic_error
    // when another controller exists.
    AudioController(std::weak_ptr<engine::audio::Mixer> mixer, ISettingModel& settingModel,
                    engine::ui::Node& oneShotParent, RandomIndex randomIndex = {});
    ~AudioController() override;
    AudioController(const AudioController&) = delete;
    AudioController& operator=(const AudioController&) = delete;

    // The controller that exists; throws std::logic_error when none does.
    static AudioController& Instance();
    static bool HasInstance() { return instance_ != nullptr; }

    // A one-shot sound effect at SoundVolume × volumeMagnification, unless SoundSwitch is off.
    void PlaySound(std::string soundPath, float volumeMagnification);
    // One of the current language's three encouragement voices, at random, at SoundVolume ×
    // volumeMagnification; nothing when SoundSwitch is off or a tip is loading or playing.
    void PlayQuestionPassTip(float volumeMagnification);
    // Music is played by the panels' music items; kept as the table names it.
    void PlayBgm(const std::string& bgmSound);
    // Plays `clip` once on a new "One shot audio" node, destroyed after the clip's length × the
    // time scale (at least 0.01) in real seconds. False when it cannot play.
    bool PlayClipAtPoint(std::shared_ptr<const engine::AudioClip> clip, float volume);

    void UpdateSoundVolume();
    void UpdateBgmVolume();
    void UpdateVoiceVolume();
    void UpdateSwitchVolume();

    // Each list holds an item once; a type outside the three channels is ignored.
    void AddSoundAudioSource(SceneAudioItem& item, AudioItemType type);
    void DelSoundAudioSource(SceneAudioItem& item, AudioItemType type);

    const engine::audio::Source& BgmAudioSource() const { return _bgmAudioSource; }
    const engine::audio::Source& QuestionPassTipAudioSource() const {
        return _questionPassTipAudioSource;
    }

    // IAudioSettingsListener: the settings model reports a saved change.
    void ApplyBGMVolume() override { UpdateBgmVolume(); }
    void ApplySoundVolume() override { UpdateSoundVolume(); }
    void ApplyVoiceVolume() override { UpdateVoiceVolume(); }
    void ApplySwitches() override { UpdateSwitchVolume(); }

  private:
    // A channel's registered items and its two settings; none for a type outside the three.
    struct ChannelOfType {
        std::vector<SceneAudioItem*>& items;
        engine::Observable<float>& volume;
        engine::Observable<bool>& on;
    };
    std::optional<ChannelOfType> ChannelOf(AudioItemType type);
    void ApplyVolume(AudioItemType type);

    engine::Task<void> PlaySoundAsync(std::string soundPath, float volumeMagnification);
    engine::Task<void> PlayQuestionPassTipAsync(std::string address, float volumeMagnification);
    engine::Task<std::shared_ptr<const engine::AudioClip>> LoadClip(std::string address);

    static inline AudioController* instance_ = nullptr;

    std::weak_ptr<engine::audio::Mixer> mixer_;
    ISettingModel& _settingModel;
    engine::ui::NodeHandle oneShotParent_;
    RandomIndex randomIndex_;

    engine::audio::Source _bgmAudioSource;
    static constexpr float _bgmAudioSourceNormalVolume = 0.5f;
    engine::audio::Source _questionPassTipAudioSource;
    bool tipLoading_ = false;  // a tip between its request and its start counts as playing

    std::vector<SceneAudioItem*> allSoundAudioSources;
    std::vector<SceneAudioItem*> allBgmAudioSources;
    std::vector<SceneAudioItem*> allVoiceAudioSources;

    // Clips loaded once: the catalogue's references are let go at once, so its teardown
    // (ReleaseAll) never pulls them from under a later play.
    std::map<std::string, std::shared_ptr<const engine::AudioClip>, std::less<>> clips_;

    engine::Lifetime lifetime_;  // last: ends the pending loads before the members above go
};

}  // namespace sprout
