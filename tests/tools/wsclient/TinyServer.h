// A one-connection WebSocket peer for the client's tests on 127.0.0.1: it reads the opening
// request, answers with whatever the test's reply function makes of the request's key, then
// records every byte the client sends until the client ends the connection (or 5 s pass). An
// empty reply ends the connection at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wsclient::testing {

class TinyServer {
  public:
    using Reply = std::function<std::string(const std::string& key)>;

    // `closeAfterRead`: end the connection once the client has shut down its side (as a server
    // does after a close frame); false keeps it open until the server is destroyed.
    explicit TinyServer(Reply reply, bool closeAfterRead = true);
    ~TinyServer();
    TinyServer(const TinyServer&) = delete;
    TinyServer& operator=(const TinyServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Waits for the connection to end; then the request and the bytes after it.
    void Join();
    const std::string& Request() const { return request_; }
    const std::vector<std::uint8_t>& Received() const { return received_; }

    // The reply of a server that accepts the key.
    static std::string Accepting(const std::string& key);

  private:
    void Serve();

    Reply reply_;
    bool closeAfterRead_;
    int listenFd_ = -1;
    std::atomic<int> clientFd_{-1};  // set by the serving thread
    std::uint16_t port_ = 0;
    std::string request_;
    std::vector<std::uint8_t> received_;
    std::thread thread_;
};

// A frame as the bytes say, unmasked: the test's own reading, apart from the client's encoder.
struct DecodedFrame {
    bool fin = false;
    int opcode = 0;
    bool masked = false;
    int lengthBits = 0;  // 7, 16 or 64: the header's length form
    std::uint32_t maskingKey = 0;
    std::string payload;
};
std::vector<DecodedFrame> DecodeFrames(const std::vector<std::uint8_t>& bytes);

}  // namespace wsclient::testing
