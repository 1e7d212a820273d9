/*
 * Ties an audio source on a node to the controller's volume and mute for one channel. An item
 * built directly finds its source, remembers the authored volume and attaches at once. A cloned
 * item is built without a source and attaches in ResolveClone. From then on the controller calls
 * UpdateVolume and SetMute until the destructor unregisters the item.
 */
#include "src/audio/SceneAudioItem.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Node.h"
#include "src/audio/AudioController.h"

namespace sprout {

namespace {

engine::audio::AudioSource& SourceOf(engine::ui::Node& node) {
    auto* source = node.GetComponent<engine::audio::AudioSource>();
    if (!source)
        throw std::logic_error("SceneAudioItem on \"" + node.Path() +
                               "\" needs an AudioSource on the same node, listed before it");
    return *source;
}

// Accepts the channel's name or its integer value, so "music" and 1 both give BGM. A number
// written as 1.0 is not a JSON integer and is refused.
AudioItemType ReadAudioType(const nlohmann::ordered_json& value) {
    for (AudioItemType type : {AudioItemType::SOUND, AudioItemType::BGM, AudioItemType::VOICE}) {
        if ((value.is_string() && value.get<std::string>() == ChannelName(ToChannel(type))) ||
            (value.is_number_integer() && value.get<int>() == static_cast<int>(type)))
            return type;
    }
    throw std::runtime_error("audioType: expected \"sound\", \"music\", \"voice\", 0, 1 or 2");
}

}  // namespace

SceneAudioItem::SceneAudioItem(engine::ui::Node& owner, AudioItemType audioType)
    : Component(owner), audioType(audioType), _audioSource(&SourceOf(owner)) {
    // Must be read before Attach, which can lead the controller to overwrite the source's volume.
    // Authored at 0.6 with a channel at 0.5, the source ends at 0.3 while 0.6 is remembered.
    normalSourceVolume = _audioSource->Volume();
    Attach();
}

SceneAudioItem::SceneAudioItem(engine::ui::Node& owner, AudioItemType audioType,
                               float normalSourceVolume, CloneTag)
    : Component(owner), audioType(audioType), normalSourceVolume(normalSourceVolume) {}

// The controller may have gone first, hence the instance check. A null source means the item never
// attached, so there is nothing to unregister.
SceneAudioItem::~SceneAudioItem() {
    if (_audioSource && AudioController::HasInstance())
        AudioController::Instance().DelSoundAudioSource(*this, audioType);
}

// Needs a source that is already set. The channel is chosen before registering, so the source is
// on its own channel when volume and mute arrive.
void SceneAudioItem::Attach() {
    _audioSource->SetChannel(ToChannel(audioType));
    if (AudioController::HasInstance())
        AudioController::Instance().AddSoundAudioSource(*this, audioType);
}

// Scales the remembered volume and not the current one, so repeated calls do not compound: 0.6 at
// 0.5 gives 0.3 however often it is called.
void SceneAudioItem::UpdateVolume(float volume) {
    if (_audioSource)
        _audioSource->SetVolume(normalSourceVolume * volume);
}

void SceneAudioItem::SetMute(bool state) {
    if (_audioSource)
        _audioSource->SetMute(state);
}

std::unique_ptr<engine::ui::Component> SceneAudioItem::CloneFor(
    engine::ui::Node& owner, const engine::ui::NodeRemap&) const {
    // Passes the authored volume along, since the original's source already carries the channel's
    // factor and reading it would apply that factor twice.
    auto copy = std::make_unique<SceneAudioItem>(owner, audioType, normalSourceVolume, CloneTag{});
    CopyBaseTo(*copy);
    return copy;
}

// The copy's AudioSource exists only once the whole subtree has been cloned.
void SceneAudioItem::ResolveClone(const engine::ui::Component&, const engine::ui::NodeRemap&) {
    _audioSource = Owner().GetComponent<engine::audio::AudioSource>();
    if (!_audioSource) {
        engine::log::Error("audio: the clone of a SceneAudioItem on \"{}\" has no AudioSource",
                           Owner().Path());
        return;
    }
    Attach();
}

// Fields other than `type` and `audioType` are refused, so a misspelt name raises an error and is
// not silently dropped.
void RegisterSceneAudioItemReader(engine::ui::PrefabInstantiator& instantiator) {
    instantiator.RegisterComponent("SceneAudioItem", [](engine::ui::Node& node, engine::ui::Node&,
                                                        const nlohmann::ordered_json& fields) {
        for (const auto& [key, value] : fields.items()) {
            if (key != "type" && key != "audioType")
                throw std::runtime_error("unknown field \"" + key + "\"");
        }
        auto it = fields.find("audioType");
        if (it == fields.end())
            throw std::runtime_error("audioType: required");
        node.AddComponent<SceneAudioItem>(ReadAudioType(*it));
    });
}

}  // namespace sprout
