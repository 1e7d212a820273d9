/*
 * Turns a byte span into a 20-byte SHA-1 digest, and bytes into padded Base64 text. Sha1 keeps
 * five running words that Compress updates once per 64-byte block: first the whole blocks, read
 * straight from the input, then one or two built in a local buffer from the leftover bytes and the
 * padding. The functions share no mutable state, so threads may call them at the same time.
 */
#include "src/feed/WebSocketSha1.h"

#include <bit>
#include <cstddef>

namespace sprout {

namespace {

void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 80; ++i)
        w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    auto [a, b, c, d, e] = state;
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // Computed before the shift below overwrites a and e. The sum wraps modulo 2^32, as SHA-1
        // requires.
        const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

std::array<std::uint8_t, 20> Sha1(std::span<const std::uint8_t> bytes) {
    std::array<std::uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::size_t at = 0;
    for (; at + 64 <= bytes.size(); at += 64)
        Compress(state, bytes.data() + at);
    // The tail, 0x80, zeros and the length in bits: one block, or two when the length no longer
    // fits behind the tail.
    std::uint8_t last[128] = {};
    const std::size_t tail = bytes.size() - at;
    for (std::size_t i = 0; i < tail; ++i)
        last[i] = bytes[at + i];
    last[tail] = 0x80;
    // The 0x80 byte and the length need nine places: a tail of 55 makes exactly 64 and fits one
    // block, a tail of 56 makes 65 and takes two.
    const std::size_t blocks = tail + 1 + 8 <= 64 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i)
        last[blocks * 64 - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t i = 0; i < blocks; ++i)
        Compress(state, last + 64 * i);
    std::array<std::uint8_t, 20> digest{};
    // Big-endian whatever the host: digest[5] is state[1] >> 16, the second byte of the second
    // word.
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string Base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups of three: 20 bytes give 22 / 3 * 4 = 28 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Bytes past the end count as zero bits; a last group of one byte ends in "==", one of two
        // bytes in "=".
        const std::uint32_t group = std::uint32_t{bytes[i]} << 16 |
                                    (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace sprout
