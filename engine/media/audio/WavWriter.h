// Writes interleaved float PCM as a WAV file (IEEE float, 32 bit), the format the asset
// catalogue's WAV decoder reads back unchanged. Returns false and logs when the file cannot be
// written. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>

namespace engine::audio {

bool WriteWavFile(const std::filesystem::path& path, const float* samples, std::size_t frames,
                  int channels, int sampleRate);

}  // namespace engine::audio
