/*
 * Builds the whole WAV header in memory, then writes it and the samples in one pass, so the sizes
 * must be known and checked before the file is opened.
 */
#include "engine/media/audio/WavWriter.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/Log.h"

namespace engine::audio {

namespace {

// Lowest byte first whatever the machine's byte order, as RIFF requires: 16 becomes 10 00 00 00 in
// hex.
void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

bool WriteWavFile(const std::filesystem::path& path, const float* samples, std::size_t frames,
                  int channels, int sampleRate) {
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * channels * 4;
    // The RIFF size field is 32 bits and counts the data plus the 36 header bytes that follow it,
    // so the data must leave room for those.
    if (channels <= 0 || sampleRate <= 0 || dataBytes > 0xFFFFFFFFull - 36) {
        log::Error("audio: cannot write {} frames × {} channels at {} Hz as WAV to {}", frames,
                   channels, sampleRate, path.string());
        return false;
    }
    std::string header;
    header += "RIFF";
    Put32(header, static_cast<std::uint32_t>(36 + dataBytes));
    header += "WAVEfmt ";
    Put32(header, 16);
    Put16(header, 3);  // IEEE float
    Put16(header, static_cast<std::uint16_t>(channels));
    Put32(header, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame: 16000 Hz mono gives 64000 and 4.
    Put32(header, static_cast<std::uint32_t>(sampleRate * channels * 4));
    Put16(header, static_cast<std::uint16_t>(channels * 4));
    Put16(header, 32);
    header += "data";
    Put32(header, static_cast<std::uint32_t>(dataBytes));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    // The samples are little-endian floats on every machine this runs on.
    out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(dataBytes));
    // Closing flushes, so the test below also catches a failed last write, besides a failed open.
    out.close();
    if (!out) {
        log::Error("audio: cannot write the WAV file {}", path.string());
        return false;
    }
    return true;
}

}  // namespace engine::audio
