// MP3 to AudioClip through libmpg123: float output at the stream's own rate and channel count,
// gapless (encoder delay and padding from a LAME/Xing header are removed). A stream whose channel
// count changes midway is refused. Any thread (one decoder handle per call); bytes without MP3
// audio throw AssetError naming the address. Fills channels, frequency and samples only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"

namespace engine {

AudioClip DecodeMp3(const std::string& address, const std::vector<std::uint8_t>& bytes);

}  // namespace engine
