// Client-side RFC 6455 frames: always masked, one frame per message (no fragmentation). The
// header takes the shortest length form: 7 bits up to 125 bytes, 16 bits up to 65535, else 64.
// Frames can be built once and sent many times (the load generator does), so encoding is apart
// from sending.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wsclient {

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8 };

using MaskingKey = std::array<std::uint8_t, 4>;

// Four bytes from OpenSSL's generator: a client must not let a peer predict its masks.
MaskingKey RandomMaskingKey();

// Size of the header (opcode byte, length form, masking key) for a payload of `length` bytes.
std::size_t FrameHeaderSize(std::uint64_t length);

// Appends one final, masked frame to `out`.
void AppendFrame(std::vector<std::uint8_t>& out, Opcode opcode, std::string_view payload,
                 const MaskingKey& key);
std::vector<std::uint8_t> EncodeFrame(Opcode opcode, std::string_view payload,
                                      const MaskingKey& key);

// A close frame's payload: the status code in network order (1000 = normal closure).
std::string ClosePayload(std::uint16_t code);

}  // namespace wsclient
