// The channel of a scene audio item. The values are the mixer's channels (engine::audio::Channel),
// so an item's source plays on the mixer channel of its type.
#pragma once

#include "engine/media/audio/Channel.h"

namespace sprout {

enum class AudioItemType { SOUND = 0, BGM = 1, VOICE = 2 };

inline constexpr engine::audio::Channel ToChannel(AudioItemType type) {
    return static_cast<engine::audio::Channel>(type);
}

}  // namespace sprout
