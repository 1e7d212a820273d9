// SHA-1 (FIPS 180-4) and Base64 (RFC 4648) for the handshake's accept value only: it is a checksum
// the client compares, not a security measure. Kept here rather than linking a crypto library,
// whose loaded pages were a quarter of the server's idle memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace sprout {

std::array<std::uint8_t, 20> Sha1(std::span<const std::uint8_t> bytes);

// Standard alphabet, padded with '='.
std::string Base64(std::span<const std::uint8_t> bytes);

}  // namespace sprout
