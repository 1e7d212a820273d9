// WAV (RIFF/WAVE) to AudioClip: PCM 8 (unsigned), 16, 24 and 32 bit, IEEE float 32, in a plain
// or WAVE_FORMAT_EXTENSIBLE header. Chunks other than "fmt " and "data" are skipped; a data chunk
// that claims more bytes than the file holds (a stream that was never finalised) is cut to what
// is there. Any thread; malformed or unsupported files throw AssetError naming the address.
// Fills channels, frequency and samples only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"

namespace engine {

AudioClip DecodeWav(const std::string& address, const std::vector<std::uint8_t>& bytes);

}  // namespace engine
