// The opening handshake as pure functions over the received bytes: where the request ends, whether
// it is acceptable (the first failed check names itself in the log line), and the reply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "src/feed/RequestHeader.h"

namespace sprout {

struct WebSocketHandshakeAnswer {
    bool accepted = false;
    std::string logLine;  // "WebSocket client connected." or the reason for refusing
    std::string reply;    // bytes to send; empty when refused
};

// Size of the request at the start of `bytes` including its blank line, or nullopt while the
// blank line has not arrived. Bytes after it are the client's first frames.
std::optional<std::size_t> FindRequestEnd(std::string_view bytes);

// The log line of the first check the request fails, or nullopt when it is acceptable.
std::optional<std::string> RefusalOf(const RequestHeader& request);

// Base64 of the SHA-1 of key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11".
std::string AcceptValue(std::string_view key);

WebSocketHandshakeAnswer AnswerHandshake(std::string_view request);

}  // namespace sprout
