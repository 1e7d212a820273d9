// A scene audio item: put next to an engine::audio::AudioSource on the same node (templates list
// the source first), it puts that source under the audio controller's volume and on/off switch
// of its channel. When created it takes the source's volume as authored (normalSourceVolume),
// moves the source to the mixer channel of its type and registers with the controller, which at
// once gives it the channel's volume and mute; when destroyed it unregisters.
//
// A clone (Node::Clone) keeps the original's authored volume, not the source's current one, and
// registers once its whole subtree exists. An item made while no controller exists stays
// unregistered and keeps the authored volume.
//
// Prefab type "SceneAudioItem" (RegisterSceneAudioItemReader). Main thread only.
#pragma once

#include <memory>

#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Component.h"
#include "engine/ui/PrefabInstantiator.h"
#include "src/audio/AudioItemType.h"

namespace sprout {

class SceneAudioItem final : public engine::ui::Component {
  public:
    // Throws std::logic_error when `owner` has no AudioSource.
    SceneAudioItem(engine::ui::Node& owner, AudioItemType audioType);
    ~SceneAudioItem() override;

    // Source volume := normalSourceVolume × volume.
    void UpdateVolume(float volume);
    void SetMute(bool state);

    const AudioItemType audioType;
    float normalSourceVolume = 1;

    std::unique_ptr<engine::ui::Component> CloneFor(
        engine::ui::Node& owner, const engine::ui::NodeRemap& remap) const override;
    void ResolveClone(const engine::ui::Component& original,
                      const engine::ui::NodeRemap& remap) override;

    // For CloneFor only: the copy attaches in ResolveClone.
    class CloneTag {
        friend class SceneAudioItem;
        CloneTag() = default;
    };
    SceneAudioItem(engine::ui::Node& owner, AudioItemType audioType, float normalSourceVolume,
                   CloneTag);

  private:
    void Attach();

    // On the same node, so it lives as long as the item; null only for a clone whose node lost it.
    engine::audio::AudioSource* _audioSource = nullptr;
};

// The prefab reader of "SceneAudioItem": {"type": "SceneAudioItem", "audioType": "music"}, with
// `audioType` "sound", "music" or "voice", or 0, 1, 2 (required). The node needs an AudioSource
// listed before it. A fault throws, which the instantiator reports with its place.
void RegisterSceneAudioItemReader(engine::ui::PrefabInstantiator& instantiator);

}  // namespace sprout
