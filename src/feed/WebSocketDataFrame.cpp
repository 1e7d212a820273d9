#include "src/feed/WebSocketDataFrame.h"

#include <cstdint>
#include <cstring>

#include "src/feed/WebSocketUtf8.h"

namespace sprout {

namespace {

std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Copies `length` bytes XORed with the 4-byte key, eight at a time (the compiler widens the loop
// further). Returns whether every unmasked byte is ASCII, found in the same pass, so plain text is
// never rescanned.
bool UnmaskIsAscii(char* out, const std::uint8_t* in, std::size_t length,
                   const std::uint8_t key[4]) {
    std::uint8_t pattern[8];
    for (int i = 0; i < 8; ++i)
        pattern[i] = key[i % 4];
    std::uint64_t word;
    std::memcpy(&word, pattern, sizeof word);
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, in + i, sizeof chunk);
        chunk ^= word;
        high |= chunk;
        std::memcpy(out + i, &chunk, sizeof chunk);
    }
    for (; i < length; ++i) {
        const std::uint8_t byte = in[i] ^ key[i % 4];
        high |= byte;
        out[i] = static_cast<char>(byte);
    }
    return (high & 0x8080808080808080ull) == 0;
}

}  // namespace

WebSocketFrameRead ReadDataFrame(std::span<const std::uint8_t> bytes, std::size_t maxLength) {
    WebSocketFrameRead read;
    read.size = 2;
    if (bytes.size() < 2)
        return read;
    WebSocketDataFrame& frame = read.frame;
    frame.fin = (bytes[0] & 0x80) != 0;
    frame.rsv = (bytes[0] >> 4) & 0x07;
    frame.opcode = bytes[0] & 0x0f;
    frame.mask = (bytes[1] & 0x80) != 0;
    std::uint64_t length = bytes[1] & 0x7f;
    frame.offset = 2;
    if (length == 126) {
        frame.offset = 4;
    } else if (length == 127) {
        frame.offset = 10;
    }
    read.size = frame.offset;
    if (bytes.size() < frame.offset)
        return read;
    if (length == 126) {
        length = BigEndian(bytes.data() + 2, 2);
    } else if (length == 127) {
        length = BigEndian(bytes.data() + 2, 8);
    }
    read.declaredLength = length;
    // The second test keeps the frame's size below SIZE_MAX whatever bound the caller gives.
    if (length > maxLength || length > SIZE_MAX - 14) {
        read.status = WebSocketFrameStatus::TooLarge;
        return read;
    }
    frame.length = static_cast<std::size_t>(length);
    read.size = frame.offset + (frame.mask ? 4 : 0) + frame.length;
    if (bytes.size() < read.size)
        return read;
    frame.data = bytes.first(read.size);
    read.status = WebSocketFrameStatus::Complete;
    return read;
}

std::string DecodeText(const WebSocketDataFrame& frame) {
    std::string text;
    DecodeText(frame, text);
    return text;
}

void DecodeText(const WebSocketDataFrame& frame, std::string& text) {
    if (frame.length == 0 || !frame.mask) {
        text.clear();
        return;
    }
    const std::uint8_t* key = frame.data.data() + frame.offset;
    // A reused text of the same length (the usual case) is not written twice.
    text.resize(frame.length);
    if (!UnmaskIsAscii(text.data(), key + 4, frame.length, key))
        MakeValidUtf8(text);
}

}  // namespace sprout
