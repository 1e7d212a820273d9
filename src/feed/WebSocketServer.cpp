#include "src/feed/WebSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "src/feed/WebSocketEventQueue.h"
#include "src/feed/WebSocketHandshake.h"

namespace sprout {

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::optional<sockaddr_storage> ParseAddress(const std::string& text, int port, socklen_t& length) {
    sockaddr_storage address{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in);
        return address;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in6);
        return address;
    }
    return std::nullopt;
}

int BoundPort(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Closes a client's socket on every way out of the handshake, until a connection takes it over.
struct ClientSocket {
    int fd;
    ~ClientSocket() {
        if (fd >= 0)
            ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

bool SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace

WebSocketServer::WebSocketServer(WebSocketServerOptions options)
    : options_(std::move(options)),
      events_(
          std::make_unique<WebSocketEventQueue>(options_.maxQueuedEvents, options_.maxQueuedBytes)),
      port_(options_.port) {}

WebSocketServer::~WebSocketServer() {
    Stop();
    events_->Close();
    Reap(true);
}

bool WebSocketServer::Start() {
    if (Listening()) {
        engine::log::Warning("WebSocket server is already listening.");
        return false;
    }
    if (options_.port < 0 || options_.port > 65535) {
        engine::log::Error("WebSocket server: port {} is out of range.", options_.port);
        return false;
    }
    socklen_t length = 0;
    const auto address = ParseAddress(options_.address, options_.port, length);
    if (!address) {
        engine::log::Error("WebSocket server: \"{}\" is not an IP address.", options_.address);
        return false;
    }
    const int socket = ::socket(address->ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        engine::log::Error("SocketException {}", ErrorText(errno));
        return false;
    }
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&*address), length) != 0 ||
        ::listen(socket, SOMAXCONN) != 0) {
        engine::log::Error("SocketException {}", ErrorText(errno));
        ::close(socket);
        return false;
    }
    listenSocket_ = socket;
    port_ = BoundPort(socket);
    stopping_ = false;
    engine::log::Info("WebSocket server is listening for incoming connections.");
    listenerThread_ = std::thread([this] { ListenLoop(); });
    return true;
}

void WebSocketServer::Stop() {
    if (!listenerThread_.joinable())
        return;
    stopping_ = true;
    events_->WakeProducers();
    // Wakes accept() and the handshake's poll(); the listener thread then ends.
    ::shutdown(listenSocket_, SHUT_RDWR);
    listenerThread_.join();
    ::close(listenSocket_);
    listenSocket_ = -1;
}

void WebSocketServer::ListenLoop() {
    pthread_setname_np(pthread_self(), "ws-listener");
    WebSocketGuid guid;
    while (true) {
        const int client = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (stopping_) {
                engine::log::Info("SocketException {}", ErrorText(error));
            } else {
                engine::log::Error("SocketException {}", ErrorText(error));
            }
            return;
        }
        Reap(false);
        try {
            Establish(client, guid);
        } catch (const std::exception& e) {
            engine::log::Error("WebSocket handshake failed: {}", e.what());
        }
    }
}

void WebSocketServer::Establish(int socket, WebSocketGuid& guid) {
    ClientSocket client{socket};
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + options_.handshakeTimeout;
    std::string received;
    std::optional<std::size_t> requestEnd;
    char chunk[4096];
    while (!requestEnd) {
        if (received.size() >= options_.maxRequestBytes) {
            engine::log::Warning("Request is larger than {} bytes.", options_.maxRequestBytes);
            return;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            engine::log::Warning("Request did not arrive within {} ms.",
                                 options_.handshakeTimeout.count());
            return;
        }
        // The listener reports POLLHUP once Stop() has shut it down (not POLLIN: that only means
        // that more clients wait).
        pollfd waits[2] = {{client.fd, POLLIN, 0}, {listenSocket_, 0, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            engine::log::Warning("SocketException {}", ErrorText(errno));
            return;
        }
        if (stopping_ || waits[1].revents != 0) {
            return;  // stopping
        }
        if (ready <= 0 || waits[0].revents == 0)
            continue;
        const ssize_t got = ::recv(client.fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            engine::log::Warning("Client left before its request was complete.");
            return;
        }
        // Search only where the blank line can end, so a trickled request costs linear time.
        const std::size_t from = received.size() < 3 ? 0 : received.size() - 3;
        received.append(chunk, static_cast<std::size_t>(got));
        if (auto end = FindRequestEnd(std::string_view(received).substr(from)))
            requestEnd = from + *end;
    }
    if (*requestEnd > options_.maxRequestBytes) {
        engine::log::Warning("Request is larger than {} bytes.", options_.maxRequestBytes);
        return;
    }
    const auto answer = AnswerHandshake(std::string_view(received).substr(0, *requestEnd));
    if (!answer.accepted) {
        engine::log::Warning("{}", answer.logLine);
        return;
    }
    if (!SendAll(client.fd, answer.reply)) {
        engine::log::Warning("SocketException {}", ErrorText(errno));
        return;
    }
    engine::log::Info("{}", answer.logLine);
    auto connection =
        std::make_shared<WebSocketConnection>(WebSocketConnection::Key{}, guid.Next(), client.fd);
    client.Release();
    std::vector<std::uint8_t> early(received.begin() + static_cast<std::ptrdiff_t>(*requestEnd),
                                    received.end());
    // Open is queued before the reader starts, so it always comes before the client's messages.
    if (!events_->Push({guid.Next(), WebSocketEventType::Open, connection, std::nullopt},
                       &stopping_))
        return;  // stopping while the queue was full: the connection closes its socket
    {
        std::lock_guard lock(connectionsMutex_);
        connections_.reserve(connections_.size() + 1);
        try {
            connection->Start(*events_, options_.maxFrameLength, std::move(early));
            connections_.push_back(connection);
            return;
        } catch (const std::system_error& e) {
            engine::log::Error("WebSocket connection {} could not start its reader: {}",
                               connection->Id(), e.what());
        }
    }
    // The Open has gone out, so its Close follows (queued outside the lock: it may wait).
    events_->Push({guid.Next(), WebSocketEventType::Close, connection, std::nullopt}, &stopping_);
}

void WebSocketServer::Reap(bool all) {
    std::vector<std::shared_ptr<WebSocketConnection>> ended;
    {
        std::lock_guard lock(connectionsMutex_);
        if (all) {
            for (auto& connection : connections_)
                connection->Shutdown();
            ended.swap(connections_);
        } else {
            std::erase_if(connections_, [&](auto& connection) {
                if (!connection->Finished())
                    return false;
                ended.push_back(connection);
                return true;
            });
        }
    }
    for (auto& connection : ended)
        connection->Join();
}

void WebSocketServer::Deliver() {
    if (inDeliver_)
        return;  // a listener called Deliver(): the outer call goes on with the events
    inDeliver_ = true;
    events_->Drain(delivering_);
    bool closed = false;
    for (auto& event : delivering_) {
        closed = closed || event.type == WebSocketEventType::Close;
        try {
            Dispatch(event);
        } catch (const std::exception& e) {
            engine::log::Error("WebSocket listener failed: {}", e.what());
        }
    }
    // The delivered events stay in delivering_: the next Drain hands them to the readers to reuse.
    inDeliver_ = false;
    // A Close is its reader's last act, so its thread can be joined without waiting on a client.
    if (closed)
        Reap(false);
}

void WebSocketServer::Dispatch(WebSocketEvent& event) {
    switch (event.type) {
        case WebSocketEventType::Message: {
            if (!event.data)
                event.data.emplace();
            // One message object, refilled: its id keeps its storage, and the text moves in and
            // back so that it is reused with its event.
            guid_.Next(message_.id);
            message_.connection = std::move(event.connection);
            message_.data.swap(*event.data);
            struct Restore {
                WebSocketEvent& event;
                WebSocketMessage& message;
                ~Restore() {
                    event.connection = std::move(message.connection);
                    message.data.swap(*event.data);
                }
            } restore{event, message_};
            onMessage.Invoke(message_);
            OnMessage(message_);
            break;
        }
        case WebSocketEventType::Close:
            onClose.Invoke(event.connection);
            OnClose(event.connection);
            break;
        case WebSocketEventType::Open:
            onOpen.Invoke(event.connection);
            OnOpen(event.connection);
            break;
    }
}

void WebSocketServer::DeliverEveryFrame(engine::FrameLoop& loop) {
    loop.OnUpdate(lifetime_, [this] { Deliver(); });
}

void WebSocketServer::OnOpen(const std::shared_ptr<WebSocketConnection>&) {}
void WebSocketServer::OnMessage(const WebSocketMessage&) {}
void WebSocketServer::OnClose(const std::shared_ptr<WebSocketConnection>&) {}
void WebSocketServer::OnError(const std::shared_ptr<WebSocketConnection>&) {}

}  // namespace sprout
