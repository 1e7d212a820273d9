/*
 * Turns a payload into the bytes of a masked WebSocket frame. EncodeFrame is AppendFrame into an
 * empty vector; calling AppendFrame repeatedly on one vector lays frames end to end. The caller
 * supplies the masking key, normally from RandomMaskingKey, which throws if OpenSSL has no random
 * bytes.
 */
#include "tools/wsclient/WebSocketFrame.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <string>

namespace wsclient {

MaskingKey RandomMaskingKey() {
    MaskingKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        throw std::runtime_error("no random bytes for a masking key");
    return key;
}

std::size_t FrameHeaderSize(std::uint64_t length) {
    const std::size_t lengthBytes = length <= 125 ? 0 : length <= 0xFFFF ? 2 : 8;
    return 2 + lengthBytes + 4;
}

void AppendFrame(std::vector<std::uint8_t>& out, Opcode opcode, std::string_view payload,
                 const MaskingKey& key) {
    const std::uint64_t length = payload.size();
    out.reserve(out.size() + FrameHeaderSize(length) + payload.size());
    // The top bit marks the final fragment, so a text frame starts with 0x81.
    out.push_back(0x80 | static_cast<std::uint8_t>(opcode));
    // The top bit of the length byte says the payload is masked. A length of 300 (0x012C) is
    // written as 0xFE, 0x01, 0x2C, high byte first.
    if (length <= 125) {
        out.push_back(0x80 | static_cast<std::uint8_t>(length));
    } else if (length <= 0xFFFF) {
        out.push_back(0x80 | 126);
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        out.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    out.insert(out.end(), key.begin(), key.end());
    for (std::size_t i = 0; i < payload.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(payload[i]) ^ key[i % 4]);
}

std::vector<std::uint8_t> EncodeFrame(Opcode opcode, std::string_view payload,
                                      const MaskingKey& key) {
    std::vector<std::uint8_t> frame;
    AppendFrame(frame, opcode, payload, key);
    return frame;
}

std::string ClosePayload(std::uint16_t code) {
    // 1000 is 0x03E8, giving the bytes 0x03 and 0xE8.
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

}  // namespace wsclient
