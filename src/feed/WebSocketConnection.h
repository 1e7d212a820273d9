// One accepted client after its handshake: its id, its socket and its reader thread
// (`HandleConnection`), which reads frames into a buffer, queues a `Message` event for every final
// text frame and a `Close` event when the client sends a close frame or goes away.
//
// Listeners see a connection only through Id(). The server owns the thread: it starts it, shuts
// the socket down to end it early, and joins it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sprout {

class WebSocketEventQueue;
class WebSocketServer;

class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
  public:
    // Only the server makes connections.
    class Key {
        Key() = default;
        friend class WebSocketServer;
    };
    WebSocketConnection(Key, std::string id, int socket);
    ~WebSocketConnection();
    WebSocketConnection(const WebSocketConnection&) = delete;
    WebSocketConnection& operator=(const WebSocketConnection&) = delete;

    const std::string& Id() const { return id_; }

  private:
    friend class WebSocketServer;

    // `received` are bytes that came with the handshake; frames of at most `maxFrameLength`
    // payload bytes are accepted.
    void Start(WebSocketEventQueue& events, std::size_t maxFrameLength,
               std::vector<std::uint8_t> received);
    // Any thread: wakes a blocked read, so the reader ends.
    void Shutdown();
    void Join();
    bool Finished() const { return finished_.load(); }
    // False once the reader has closed the socket, which it does before queueing Close: what the
    // server's cap on open connections counts.
    bool SocketOpen() const { return socketOpen_.load(); }

    void HandleConnection(WebSocketEventQueue& events, std::size_t maxFrameLength,
                          std::vector<std::uint8_t> buffer);
    void CloseSocket();

    const std::string id_;
    std::mutex socketMutex_;  // Shutdown from other threads vs. the reader closing the socket
    int socket_;
    std::thread connectionHandler_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> socketOpen_{true};
};

}  // namespace sprout
