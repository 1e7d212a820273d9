// A colour channel of 0..1 as a byte of 0..255 (clamped, rounded to nearest).
#pragma once

#include <algorithm>
#include <cstdint>

namespace engine::media {

inline std::uint8_t ChannelByte(float channel) {
    return static_cast<std::uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace engine::media
