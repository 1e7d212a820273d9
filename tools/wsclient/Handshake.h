// The client's half of the opening handshake: a random Sec-WebSocket-Key, the GET request, and the
// check of the server's 101 reply, whose Sec-WebSocket-Accept must be Base64(SHA-1(key + GUID)).
// Header names and the Upgrade/Connection tokens are compared without case, as HTTP defines them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wsclient {

// Base64 of 16 random bytes.
std::string MakeSecWebSocketKey();

// The accept value a server must answer `key` with.
std::string SecWebSocketAccept(std::string_view key);

std::string OpeningRequest(std::string_view host, std::uint16_t port, std::string_view path,
                           std::string_view key);

// Checks a reply head (status line and headers, up to the blank line). Returns what is wrong with
// it, or nothing when the server accepted the connection.
std::optional<std::string> CheckOpeningResponse(std::string_view response, std::string_view key);

}  // namespace wsclient
