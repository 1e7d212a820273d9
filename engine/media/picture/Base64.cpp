/*
 * Encodes three bytes at a time into four characters of 6 bits each, writing straight into a
 * string sized beforehand by Base64Length; the tail is padded to a full group.
 */
#include "engine/media/picture/Base64.h"

namespace engine::media {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    Base64EncodeInto(bytes, text);
    return text;
}

void Base64EncodeInto(std::span<const std::uint8_t> bytes, std::string& text) {
    text.resize(Base64Length(bytes.size()));
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    // Missing bytes count as zero bits. The single byte 0x4D gives the indices 19 and 16, so the
    // text is "TQ==".
    const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
}

}  // namespace engine::media
