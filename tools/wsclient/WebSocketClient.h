// A small blocking WebSocket client for sending text to a receive-only server (the pose feed and
// the load generator). It connects over TCP, runs the opening handshake, sends masked frames and
// ends with a close frame. It never reads data frames: whatever the server sends after the
// handshake is discarded when closing.
//
// One thread at a time. Errors throw WebSocketClientError (the caller catches at its top).
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wsclient {

class WebSocketClientError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ConnectOptions {
    std::string path = "/";
    // Bounds connecting, the handshake reply, every send and the wait for the server's close.
    std::chrono::milliseconds timeout{10000};
};

class WebSocketClient {
  public:
    static WebSocketClient Connect(const std::string& host, std::uint16_t port,
                                   const ConnectOptions& options = {});

    WebSocketClient(WebSocketClient&& other) noexcept;
    WebSocketClient& operator=(WebSocketClient&& other) noexcept;
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;
    ~WebSocketClient();  // closes the socket without a close frame

    // One text message as one frame, under a fresh masking key.
    void SendText(std::string_view text);
    // Bytes that already are whole frames (built with AppendFrame), sent as they are.
    void SendFrames(std::span<const std::uint8_t> frames);
    // Sends a close frame, then waits (up to the timeout) for the server to end the connection.
    // Returns false when it did not end in time; the socket is closed either way.
    bool Close(std::uint16_t code = 1000);

    bool IsOpen() const { return fd_ >= 0; }

  private:
    WebSocketClient(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}
    void CloseSocket();

    int fd_ = -1;
    std::chrono::milliseconds timeout_;
};

}  // namespace wsclient
