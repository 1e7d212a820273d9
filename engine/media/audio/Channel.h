// The mixer's three channels. The values match the module's audio item types (sound 0, music 1,
// voice 2), so a value read from a template or a setting converts directly.
#pragma once

#include <optional>
#include <string_view>

namespace engine::audio {

enum class Channel { Sound = 0, Music = 1, Voice = 2 };

inline constexpr int kChannelCount = 3;

inline constexpr std::string_view ChannelName(Channel channel) {
    switch (channel) {
        case Channel::Sound:
            return "sound";
        case Channel::Music:
            return "music";
        case Channel::Voice:
            return "voice";
    }
    return "?";
}

// 0, 1 or 2; anything else is no channel.
inline constexpr std::optional<Channel> ChannelFromInt(int value) {
    if (value < 0 || value >= kChannelCount)
        return std::nullopt;
    return static_cast<Channel>(value);
}

// Volumes are 0..1; anything else (NaN included) is brought into that range.
inline constexpr float ClampVolume(float volume) {
    return volume >= 0.0f ? (volume <= 1.0f ? volume : 1.0f) : 0.0f;
}

}  // namespace engine::audio
