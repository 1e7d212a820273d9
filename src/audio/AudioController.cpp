/*
 * Spreads the volume and switch settings over the registered scene items and plays one-shot sounds
 * and tips. A settings change arrives through the listener methods, ChannelOf finds the item list
 * and settings of a channel, and the new value is pushed to its items. Sounds and tips take
 * another path: a synchronous check of the switch, then a coroutine that loads the clip and starts
 * it. Both coroutines load through LoadClip and its cache, and both are tied to lifetime_, so they
 * end with the controller.
 */
#include "src/audio/AudioController.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <random>
#include <stdexcept>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/media/audio/AudioSource.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"
#include "src/audio/SceneAudioItem.h"
#include "src/audio/SoundAudioNames.h"

namespace sprout {

namespace {

// The generator lives inside the lambda, which is mutable so that its state advances from call to
// call. The bounds are inclusive: a count of 3 gives 0, 1 or 2. The count must be at least 1, as
// the distribution needs a lower bound no higher than the upper one.
AudioController::RandomIndex DefaultRandomIndex() {
    return [engine = std::mt19937(std::random_device{}())](int count) mutable {
        return std::uniform_int_distribution<int>(0, count - 1)(engine);
    };
}

}  // namespace

AudioController::AudioController(std::weak_ptr<engine::audio::Mixer> mixer,
                                 ISettingModel& settingModel, engine::ui::Node& oneShotParent,
                                 RandomIndex randomIndex)
    : mixer_(mixer),
      _settingModel(settingModel),
      oneShotParent_(oneShotParent.Handle()),
      randomIndex_(randomIndex ? std::move(randomIndex) : DefaultRandomIndex()),
      _bgmAudioSource(mixer, engine::audio::Channel::Music),
      // Played as a sound: it follows the sound volume and switch.
      _questionPassTipAudioSource(mixer, engine::audio::Channel::Sound) {
    // Throwing from the constructor means the destructor does not run, so the first controller
    // keeps both the instance pointer and its place as listener.
    if (instance_)
        throw std::logic_error("an AudioController exists already");
    instance_ = this;
    _bgmAudioSource.SetLoop(true);
    _bgmAudioSource.SetVolume(_bgmAudioSourceNormalVolume);
    _settingModel.SetAudioSettingsListener(this);
    // No item is registered yet, so of these calls only the music source feels an effect; items
    // get their values in AddSoundAudioSource.
    UpdateSoundVolume();
    UpdateBgmVolume();
    UpdateVoiceVolume();
    UpdateSwitchVolume();
}

// Runs before the members are destroyed, so the settings model no longer holds a listener whose
// item lists are going. Items destroyed later see no instance and skip unregistering.
AudioController::~AudioController() {
    _settingModel.SetAudioSettingsListener(nullptr);
    instance_ = nullptr;
}

AudioController& AudioController::Instance() {
    if (!instance_)
        throw std::logic_error("no AudioController exists");
    return *instance_;
}

// The result holds references to the member list and the live settings, so callers change the real
// list and read current values. An enum value outside the three cases, possible through a cast,
// gives nullopt.
std::optional<AudioController::ChannelOfType> AudioController::ChannelOf(AudioItemType type) {
    switch (type) {
        case AudioItemType::SOUND:
            return ChannelOfType{allSoundAudioSources, _settingModel.SoundVolume(),
                                 _settingModel.SoundSwitch()};
        case AudioItemType::BGM:
            return ChannelOfType{allBgmAudioSources, _settingModel.BGMVolume(),
                                 _settingModel.BGMSwitch()};
        case AudioItemType::VOICE:
            return ChannelOfType{allVoiceAudioSources, _settingModel.VoiceVolume(),
                                 _settingModel.VoiceSwitch()};
    }
    return std::nullopt;
}

// Dereferences the channel unchecked, so `type` must be one of the three enumerators, as it is in
// the callers here.
void AudioController::ApplyVolume(AudioItemType type) {
    auto channel = ChannelOf(type);
    for (SceneAudioItem* item : channel->items)
        item->UpdateVolume(channel->volume.Get());
}

void AudioController::UpdateSoundVolume() {
    ApplyVolume(AudioItemType::SOUND);
}

void AudioController::UpdateBgmVolume() {
    ApplyVolume(AudioItemType::BGM);
    // The music source is not in the item list, so it is set separately. A setting of 0.8 gives
    // 0.8 × 0.5 = 0.4.
    _bgmAudioSource.SetVolume(_settingModel.BGMVolume().Get() * _bgmAudioSourceNormalVolume);
}

void AudioController::UpdateVoiceVolume() {
    ApplyVolume(AudioItemType::VOICE);
}

void AudioController::UpdateSwitchVolume() {
    for (AudioItemType type : {AudioItemType::SOUND, AudioItemType::BGM, AudioItemType::VOICE}) {
        auto channel = ChannelOf(type);
        for (SceneAudioItem* item : channel->items)
            item->SetMute(!channel->on.Get());
    }
    _bgmAudioSource.SetMute(!_settingModel.BGMSwitch().Get());
}

// An item already in the list is left alone. A new one gets volume and mute at once, because
// otherwise it would wait for the next settings change to follow its channel.
void AudioController::AddSoundAudioSource(SceneAudioItem& item, AudioItemType type) {
    auto channel = ChannelOf(type);
    if (!channel ||
        std::find(channel->items.begin(), channel->items.end(), &item) != channel->items.end())
        return;
    channel->items.push_back(&item);
    item.UpdateVolume(channel->volume.Get());
    item.SetMute(!channel->on.Get());
}

// An unknown type or an item that is not in the list is ignored, so unregistering twice does no
// harm. The list holds plain pointers, so an item must be removed before it dies.
void AudioController::DelSoundAudioSource(SceneAudioItem& item, AudioItemType type) {
    auto channel = ChannelOf(type);
    if (!channel)
        return;
    if (auto it = std::find(channel->items.begin(), channel->items.end(), &item);
        it != channel->items.end())
        channel->items.erase(it);
}

void AudioController::PlayBgm(const std::string&) {}

void AudioController::PlaySound(std::string soundPath, float volumeMagnification) {
    if (!_settingModel.SoundSwitch().Get())
        return;
    PlaySoundAsync(std::move(soundPath), volumeMagnification).Forget(lifetime_);
}

// Takes the path by value so that the string lives in the coroutine while the load is pending. The
// volume is read after the load, so a change made meanwhile counts. A failed load and a clip that
// cannot play end in the same error line; the exception text goes to the debug log only.
engine::Task<void> AudioController::PlaySoundAsync(std::string soundPath,
                                                   float volumeMagnification) {
    bool played = false;
    try {
        auto clip = co_await LoadClip(soundPath);
        played = PlayClipAtPoint(std::move(clip),
                                 _settingModel.SoundVolume().Get() * volumeMagnification);
    } catch (const std::exception& e) {
        engine::log::Debug("audio: {}", e.what());
    }
    if (!played)
        engine::log::Error("没有这个音频 {}", soundPath);
}

bool AudioController::PlayClipAtPoint(std::shared_ptr<const engine::AudioClip> clip, float volume) {
    engine::ui::Node* parent = oneShotParent_.Get();
    if (!clip || !parent)
        return false;
    // Read before the clip is moved into the source below, which leaves `clip` empty.
    double length = clip->Length();
    engine::ui::Node& node = parent->AddChild("One shot audio");
    auto& source = node.AddComponent<engine::audio::AudioSource>(mixer_);
    source.SetVolume(volume);
    if (!source.SetClip(std::move(clip)) || !source.Play()) {
        // The timer that removes the node is not set yet, so a failed start has to remove it here.
        node.Destroy();
        return false;
    }
    // Real seconds: at time scale 0 game time stands still, and the node must still go.
    auto& loop = engine::FrameLoop::Require();
    // The callback keeps a handle and not a pointer, since the node may already have gone, for
    // instance with its parent; the handle then gives null.
    loop.After(
        node.Life(), length * std::max(loop.TimeScale(), 0.01),
        [handle = node.Handle()] {
            if (engine::ui::Node* done = handle.Get())
                done->Destroy();
        },
        engine::TimeKind::Real);
    return true;
}

void AudioController::PlayQuestionPassTip(float volumeMagnification) {
    if (!_settingModel.SoundSwitch().Get() || tipLoading_ ||
        _questionPassTipAudioSource.IsPlaying())
        return;
    auto tips = SoundAudioNames::QuestionPassTip.find(GameConfig::GameLanguage);
    if (tips == SoundAudioNames::QuestionPassTip.end())
        return;
    int count = static_cast<int>(tips->second.size());
    int index = randomIndex_(count);
    // The index comes from a function that callers can supply, so its range is checked before use.
    // An empty address also ends the request.
    if (index < 0 || index >= count || tips->second[index].empty())
        return;
    // Set before the task starts, because the task is what clears it. Set afterwards, a load that
    // finishes at once, such as a cached clip, could leave it true and block later tips.
    tipLoading_ = true;
    PlayQuestionPassTipAsync(tips->second[index], volumeMagnification).Forget(lifetime_);
}

engine::Task<void> AudioController::PlayQuestionPassTipAsync(std::string address,
                                                             float volumeMagnification) {
    std::shared_ptr<const engine::AudioClip> clip;
    try {
        clip = co_await LoadClip(address);
    } catch (const std::exception& e) {
        // A missing tip only ends this request.
        engine::log::Debug("audio: no encouragement clip: {}", e.what());
    }
    // Cleared on success and on failure alike, ahead of the early return; otherwise one missing
    // clip would silence tips from then on.
    tipLoading_ = false;
    if (!clip)
        co_return;
    // The one source is reused for each tip, so its volume is set anew from the current setting:
    // 0.5 with a magnification of 2 gives 1.0.
    _questionPassTipAudioSource.SetVolume(_settingModel.SoundVolume().Get() * volumeMagnification);
    if (_questionPassTipAudioSource.SetClip(std::move(clip)))
        _questionPassTipAudioSource.Play();
}

// Returns the cached clip when the address was loaded before. A load that throws leaves the cache
// untouched, so the next request tries again. Two overlapping loads of one address both reach the
// catalogue; emplace keeps the first entry, and each load releases its own reference.
engine::Task<std::shared_ptr<const engine::AudioClip>> AudioController::LoadClip(
    std::string address) {
    if (auto it = clips_.find(address); it != clips_.end())
        co_return it->second;
    auto& assets = Platform::Current().Assets();
    auto clip = co_await assets.Load<engine::AudioClip>(address);
    // The cache takes its shared pointer before the catalogue reference is released, so the clip
    // stays owned throughout.
    clips_.emplace(address, clip);
    assets.Release<engine::AudioClip>(address);
    co_return clip;
}

}  // namespace sprout
