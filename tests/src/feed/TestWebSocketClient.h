// A tiny blocking TCP client for the server's tests: sends raw bytes (requests, frames built by
// MakeFrame) and reads the reply with a bound on time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sprout::testing {

// A client frame: opcode, fin, an optional mask (the key used is fixed), the payload, and the
// length form chosen as RFC 6455 requires (7, 16 or 64 bits).
std::string MakeFrame(int opcode, std::string_view payload, bool mask = true, bool fin = true);
// A request with the usual headers; `extra` lines (with their CRLF) are added before the blank
// line.
std::string UpgradeRequest(std::string_view extra = "",
                           std::string_view key = "dGhlIHNhbXBsZSBub25jZQ==");

class TestWebSocketClient {
  public:
    // Connects to 127.0.0.1:port; Connected() tells whether that worked.
    explicit TestWebSocketClient(int port);
    ~TestWebSocketClient();
    TestWebSocketClient(const TestWebSocketClient&) = delete;
    TestWebSocketClient& operator=(const TestWebSocketClient&) = delete;

    bool Connected() const { return socket_ >= 0; }
    bool Send(std::string_view bytes);
    // Reads until `until` is part of what was read, the peer closes, or `timeout` passes.
    std::string ReadUntil(std::string_view until,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True when the server has closed the connection (reads end) within `timeout`.
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True when the server has already closed the connection (does not wait, reads nothing).
    bool ClosedByPeer();
    // Sends the request and reads the reply head; true when it is "101 Switching Protocols".
    bool Handshake(std::string_view request = {});
    // Closes without a close frame, as a vanished peer would.
    void Drop();
    // Shuts down sending only (the server reads end of stream).
    void ShutdownSend();

  private:
    int socket_ = -1;
};

}  // namespace sprout::testing
