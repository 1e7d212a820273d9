/*
 * Sniffs the header to pick a decoder, then fills in the address and name that the decoders leave
 * empty.
 */
#include "engine/assets/AudioClip.h"

#include <cstring>

#include "engine/assets/AssetFiles.h"
#include "engine/assets/Mp3Decoder.h"
#include "engine/assets/WavDecoder.h"

namespace engine {

AudioClip AudioClip::Decode(const std::string& address, std::vector<std::uint8_t> bytes) {
    // The size test comes first because the comparisons read up to byte 11.
    bool wav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
               std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    AudioClip clip = wav ? DecodeWav(address, bytes) : DecodeMp3(address, bytes);
    clip.address = address;
    clip.name = AssetName(address);
    return clip;
}

}  // namespace engine
