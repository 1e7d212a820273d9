/*
 * Checks Base64Encode, Base64Length and Base64EncodeInto by comparing their text with known
 * answers. Fixed pairs cover the padding cases, Reference supplies libcrypto's answer for
 * generated bytes, and the last test compares buffer addresses to see that a string with enough
 * room is written in place.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/media/picture/Base64.h"

namespace engine::media {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// libcrypto's encoder, the same one the WebSocket handshake uses.
std::string Reference(const std::vector<std::uint8_t>& bytes) {
    // Four characters for each group of three bytes begun, plus one for the NUL that
    // EVP_EncodeBlock writes after the text. Four bytes need 4 * 2 + 1 = 9; the resize below cuts
    // that to the 8 returned.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

TEST(Base64, EncodesTheStandardVectors) {
    // RFC 4648, section 10.
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(Bytes(c.bytes)), c.text) << c.bytes;
        EXPECT_EQ(Base64Length(std::string_view(c.bytes).size()), std::string_view(c.text).size());
    }
}

TEST(Base64, MatchesLibcryptoForEveryLengthAndByte) {
    // A fixed seed keeps the bytes the same in each run, so a failing length can be repeated.
    std::mt19937 random(7);
    for (size_t length = 0; length < 64; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(Base64Encode(bytes), Reference(bytes)) << "length " << length;
    }
    std::vector<std::uint8_t> every(256 * 3);
    // 97 is odd, so stepping by it modulo 256 repeats no value within 256 steps; the same holds
    // for 3 * 97, the step seen by one position of the triples.
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<std::uint8_t>(i * 97 % 256);  // every value in each position
    EXPECT_EQ(Base64Encode(every), Reference(every));
}

TEST(Base64, EncodeIntoReusesTheText) {
    std::string text;
    // 300 bytes become 400 characters, leaving ample capacity for the 8 written next.
    Base64EncodeInto(std::vector<std::uint8_t>(300, 0xAB), text);
    const char* storage = text.data();
    const std::vector<std::uint8_t> shorter = Bytes("foobar");
    Base64EncodeInto(shorter, text);
    EXPECT_EQ(text, "Zm9vYmFy");
    EXPECT_EQ(text.data(), storage);
}

}  // namespace
}  // namespace engine::media
