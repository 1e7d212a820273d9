/*
 * Registers a callback that turns the JSON fields of an "AudioSource" prefab entry into a
 * component on the given node. The channel is read first, then the other fields are checked and
 * gathered into locals that start with the defaults. A value that fails its check or an unknown
 * key throws std::runtime_error with a message naming the field. The clip is stored only as an
 * address.
 */
#include "engine/media/audio/AudioSourceReader.h"

#include <stdexcept>
#include <string>

#include "engine/media/audio/AudioSource.h"

namespace engine::audio {

namespace {

using Json = nlohmann::ordered_json;

engine::audio::Channel ReadChannel(const Json& value) {
    if (value.is_string()) {
        // Relies on the channels being numbered from 0 to kChannelCount - 1 without gaps.
        for (int i = 0; i < kChannelCount; ++i) {
            auto channel = static_cast<engine::audio::Channel>(i);
            if (value.get<std::string>() == ChannelName(channel))
                return channel;
        }
    } else if (value.is_number_integer()) {
        // An integer that ChannelFromInt refuses falls through to the throw, as an unmatched
        // string does.
        if (auto channel = ChannelFromInt(value.get<int>()))
            return *channel;
    }
    throw std::runtime_error("channel: expected \"sound\", \"music\", \"voice\", 0, 1 or 2");
}

bool ReadBool(const Json& value, const std::string& key) {
    if (!value.is_boolean())
        throw std::runtime_error(key + ": expected a boolean");
    return value.get<bool>();
}

}  // namespace

// The callback captures the weak pointer, so registering does not keep the mixer alive.
void RegisterAudioSourceReader(ui::PrefabInstantiator& instantiator, std::weak_ptr<Mixer> mixer) {
    instantiator.RegisterComponent(
        "AudioSource", [mixer](ui::Node& node, ui::Node&, const Json& fields) {
            engine::audio::Channel channel = Channel::Sound;
            if (auto it = fields.find("channel"); it != fields.end())
                channel = ReadChannel(*it);
            // Fields are checked before the component exists, so a fault adds nothing.
            std::string clip;
            float volume = 1;
            bool mute = false, loop = false, playOnAwake = false, enabled = true;
            for (const auto& [key, value] : fields.items()) {
                // Channel was read above; type is accepted unchecked so that it does not end in
                // the unknown-field error.
                if (key == "type" || key == "channel") {
                    continue;
                } else if (key == "clip") {
                    if (!value.is_string())
                        throw std::runtime_error("clip: expected an asset address");
                    clip = value.get<std::string>();
                } else if (key == "volume") {
                    // A value that is not a number becomes -1 and fails the range check, whose
                    // negated form rejects NaN too: 0.5 passes, while 1.5 and the string "0.5"
                    // throw.
                    double v = value.is_number() ? value.get<double>() : -1;
                    if (!(v >= 0 && v <= 1))
                        throw std::runtime_error("volume: expected a number from 0 to 1");
                    volume = static_cast<float>(v);
                } else if (key == "mute") {
                    mute = ReadBool(value, key);
                } else if (key == "loop") {
                    loop = ReadBool(value, key);
                } else if (key == "playOnAwake") {
                    playOnAwake = ReadBool(value, key);
                } else if (key == "enabled") {
                    enabled = ReadBool(value, key);
                } else {
                    throw std::runtime_error("unknown field \"" + key + "\"");
                }
            }
            auto& source = node.AddComponent<AudioSource>(mixer, channel);
            source.SetEnabled(enabled);
            source.clipAddress = clip;
            source.SetVolume(volume);
            source.SetMute(mute);
            source.SetLoop(loop);
            source.playOnAwake = playOnAwake;
        });
}

}  // namespace engine::audio
