// Standard Base64 (RFC 4648, section 4: "+" and "/", "=" padding, no line breaks), as image
// services and data URLs expect. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine::media {

// The length of the text for `byteCount` bytes.
constexpr std::size_t Base64Length(std::size_t byteCount) {
    return (byteCount + 2) / 3 * 4;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Replaces `text` with the encoding, reusing its storage (no allocation once it is large enough).
void Base64EncodeInto(std::span<const std::uint8_t> bytes, std::string& text);

}  // namespace engine::media
