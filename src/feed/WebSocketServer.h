// A receive-only WebSocket server (RFC 6455) for text pushed in from outside, such as the pose
// feed. It never sends data frames, pings or a close frame.
//
// Threads: Start() binds and listens on the calling thread, then a listener thread accepts clients
// and reads their handshakes side by side under one poll loop, so a slow client delays no other;
// each accepted client gets a reader thread. The listener queues a connection's Open before its
// reader starts, and those threads only queue events. Deliver() (main thread, once a frame) hands
// the queued events to the listeners in arrival order. Listeners and the On… hooks run only on the
// thread that calls Deliver().
//
// Bounds, all in WebSocketServerOptions: a handshake must arrive whole within a time and a size;
// pending handshakes and open connections are capped (clients past a cap are closed at once); a
// frame's payload has a maximum length (a larger one closes that connection); and the event queue
// has a capacity in events and in payload bytes (a reader waits, leaving data in TCP, until the
// main thread has drained it).
//
// Errors are logged, never thrown: a refused client is logged and its socket closed; warnings a
// peer can repeat at will are rate-limited; running out of descriptors or memory pauses accepting
// briefly; only an error of the listening socket itself ends listening ("SocketException " + the
// error text).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"
#include "engine/ui/ListenerList.h"
#include "src/feed/UniqueFd.h"
#include "src/feed/WebSocketConnection.h"
#include "src/feed/WebSocketEvent.h"
#include "src/feed/WebSocketGuid.h"
#include "src/feed/WebSocketMessage.h"

namespace sprout {

struct ArrivedRequest;
class WebSocketEventQueue;

struct WebSocketServerOptions {
    std::string address = "127.0.0.1";  // IPv4 or IPv6 text
    int port = 0;                       // 0: any free port (see WebSocketServer::Port)
    std::chrono::milliseconds handshakeTimeout{5000};
    std::size_t maxRequestBytes = 16 * 1024;
    // Clients past either cap are closed as soon as they are accepted. A pending handshake holds
    // a socket and up to maxRequestBytes; an open connection a socket, a thread and its buffer.
    std::size_t maxPendingHandshakes = 256;
    std::size_t maxConnections = 128;
    std::size_t maxFrameLength = 1024 * 1024;  // payload bytes
    // The queue between the readers and the main thread. Its payload bytes set the server's
    // memory under load: the main thread holds one drained queue's worth while readers refill
    // it, and up to twice that is kept for reuse.
    std::size_t maxQueuedEvents = 4096;
    std::size_t maxQueuedBytes = 1024 * 1024;
};

// Listeners take references: a message's text is not copied per listener.
using WebSocketOpenEvent = engine::ui::ListenerList<const std::shared_ptr<WebSocketConnection>&>;
using WebSocketCloseEvent = engine::ui::ListenerList<const std::shared_ptr<WebSocketConnection>&>;
using WebSocketMessageEvent = engine::ui::ListenerList<const WebSocketMessage&>;

class WebSocketServer {
  public:
    explicit WebSocketServer(WebSocketServerOptions options = {});
    // Stops listening, ends every reader thread (their sockets are shut down) and joins them.
    virtual ~WebSocketServer();
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    // Binds, listens and starts the listener thread. False (and logged) when the address or port
    // is not valid, binding fails, or the server is already listening.
    bool Start();
    // Stops accepting (the listener thread ends; handshakes under way are dropped). Connections
    // already open keep delivering until their clients close. Does not block on clients.
    void Stop();
    bool Listening() const { return listenerThread_.joinable(); }

    const std::string& Address() const { return options_.address; }
    // The bound port once started (the real one when options.port is 0), else options.port.
    int Port() const { return port_.load(); }

    // Main thread: hands every event queued so far to the listeners, oldest first. Events queued
    // meanwhile wait for the next call, so one call always ends. A listener that throws is
    // logged and the other events still go out. Listeners may call Stop(), but must not destroy
    // the server.
    void Deliver();
    // Calls Deliver() every frame of `loop` while this server lives.
    void DeliverEveryFrame(engine::FrameLoop& loop);

    WebSocketOpenEvent onOpen;
    WebSocketMessageEvent onMessage;
    WebSocketCloseEvent onClose;

  protected:
    // Called after the listeners of each event. OnError is never called.
    virtual void OnOpen(const std::shared_ptr<WebSocketConnection>& connection);
    virtual void OnMessage(const WebSocketMessage& message);
    virtual void OnClose(const std::shared_ptr<WebSocketConnection>& connection);
    virtual void OnError(const std::shared_ptr<WebSocketConnection>& connection);

  private:
    struct ListenState;  // the listener thread's own: pending handshakes, back-off, warnings

    void ListenLoop();
    // Accepts the clients waiting, up to a batch, into `state`'s pending handshakes (or closes
    // them at once past a cap). False when the listening socket itself has failed.
    bool AcceptClients(ListenState& state);
    // Answers one client's whole request; starts its reader when accepted.
    void Establish(ArrivedRequest request, WebSocketGuid& guid, ListenState& state);
    void Dispatch(WebSocketEvent& event);
    // Joins and forgets finished readers (all readers when `all`, after shutting them down).
    void Reap(bool all);
    // Connections whose socket is still open (finished readers are reaped first).
    std::size_t OpenConnections();

    const WebSocketServerOptions options_;
    std::unique_ptr<WebSocketEventQueue> events_;
    std::atomic<int> port_;
    UniqueFd listenSocket_;
    UniqueFd wakeListener_;  // an eventfd: Stop() wakes the listener's poll through it
    std::atomic<bool> stopping_{false};
    std::thread listenerThread_;

    std::mutex connectionsMutex_;
    std::vector<std::shared_ptr<WebSocketConnection>> connections_;

    // Main thread only.
    WebSocketGuid guid_;
    std::vector<WebSocketEvent> delivering_;
    WebSocketMessage message_;  // what message listeners receive, refilled for each message
    bool inDeliver_ = false;
    engine::Lifetime lifetime_;
};

}  // namespace sprout
