// Reading client frames out of received bytes. Pure functions over a byte span: no socket, no
// allocation except the decoded text (none when it goes into a string with room for it), so they
// are unit-tested and fuzzed on their own.
//
// A frame is [fin|rsv1-3|opcode] [mask|len7] (16-bit or 64-bit length) (4-byte key) payload. The
// declared payload length is checked against a bound before anything is sized from it, so a hostile
// length never becomes an allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sprout {

// One frame as read. `data` views every byte of the frame (header, key, payload) in the buffer it
// was read into: valid until that buffer changes.
struct WebSocketDataFrame {
    bool fin = false;
    int rsv = 0;  // the reserved bits RSV1, RSV2, RSV3 as 4, 2, 1: set only by an extension
    bool mask = false;
    int opcode = 0;
    std::size_t length = 0;  // payload length
    std::size_t offset = 0;  // where the masking key or, without mask, the payload starts
    std::span<const std::uint8_t> data;
};

enum class WebSocketFrameStatus {
    Complete,    // `frame` is whole; `size` bytes belong to it
    Incomplete,  // more bytes are needed; `size` is the total known so far to be needed
    TooLarge,    // the declared payload length exceeds the bound (`declaredLength`)
};

struct WebSocketFrameRead {
    WebSocketFrameStatus status = WebSocketFrameStatus::Incomplete;
    WebSocketDataFrame frame;
    std::size_t size = 0;
    std::uint64_t declaredLength = 0;
};

// Reads the frame at the start of `bytes`, allowing payloads of at most `maxLength` bytes.
WebSocketFrameRead ReadDataFrame(std::span<const std::uint8_t> bytes, std::size_t maxLength);

// The payload of a masked frame, unmasked and decoded as UTF-8 (invalid sequences become U+FFFD).
// Empty for an unmasked frame or an empty payload.
std::string DecodeText(const WebSocketDataFrame& frame);
// The same into `text`, reusing its storage; the payload is unmasked as it is copied.
void DecodeText(const WebSocketDataFrame& frame, std::string& text);

}  // namespace sprout
