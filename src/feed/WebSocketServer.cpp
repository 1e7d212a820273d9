#include "src/feed/WebSocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "src/feed/AcceptError.h"
#include "src/feed/PendingHandshakes.h"
#include "src/feed/RepeatedWarnings.h"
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

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long accepting pauses when descriptors or memory run out: long enough not to spin on a
// listener that stays readable, short enough that a freed descriptor is soon used.
constexpr auto kAcceptBackOff = 100ms;
// Clients taken per wake of the poll loop, so that a flood of connects does not starve the
// handshakes already pending.
constexpr int kAcceptsPerWake = 64;
// The listener's warnings that clients can repeat at will are counted this often, after writing
// a cap or shortage once and each handshake fault a few times.
constexpr auto kWarningPeriod = 10s;
constexpr std::size_t kClientFaultWarnings = 10;

bool MakeBlocking(int socket) {
    const int flags = ::fcntl(socket, F_GETFL);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int PollTimeout(std::optional<Clock::time_point> wakeAt, Clock::time_point now) {
    if (!wakeAt)
        return -1;
    // Rounded up: a timeout rounded down to 0 would spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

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
    // Non-blocking, so that a client gone between poll() and accept() cannot block the loop.
    UniqueFd socket(::socket(address->ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.Valid()) {
        engine::log::Error("SocketException {}", ErrorText(errno));
        return false;
    }
    const int on = 1;
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), length) != 0 ||
        ::listen(socket.Get(), SOMAXCONN) != 0) {
        engine::log::Error("SocketException {}", ErrorText(errno));
        return false;
    }
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.Valid()) {
        engine::log::Error("WebSocket server: no eventfd: {}", ErrorText(errno));
        return false;
    }
    port_ = BoundPort(socket.Get());
    listenSocket_ = std::move(socket);
    wakeListener_ = std::move(wake);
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
    const std::uint64_t one = 1;
    if (::write(wakeListener_.Get(), &one, sizeof one) < 0)
        engine::log::Error("WebSocket server: cannot wake the listener: {}", ErrorText(errno));
    listenerThread_.join();
    listenSocket_.Reset();
    wakeListener_.Reset();
}

struct WebSocketServer::ListenState {
    explicit ListenState(const WebSocketServerOptions& options)
        : pending(options.handshakeTimeout, options.maxRequestBytes),
          pendingFull(fmt::format("WebSocket server has {} handshakes pending; refusing a client.",
                                  options.maxPendingHandshakes)),
          connectionsFull(
              fmt::format("WebSocket server has {} connections open; refusing a client.",
                          options.maxConnections)) {}

    // Out of descriptors or memory: a pause before the next accept.
    void BackOff(int error) {
        acceptAgainAt = now + kAcceptBackOff;
        overload.Hit(fmt::format("WebSocket server cannot accept a client: {}; trying again.",
                                 ErrorText(error)),
                     now);
    }

    PendingHandshakes pending;
    const std::string pendingFull;
    const std::string connectionsFull;
    // Caps and shortages: once per episode, then counted.
    RepeatedWarnings overload{1, kWarningPeriod};
    // A client's refused or failed handshake: each line a few times, then counted.
    RepeatedWarnings clientFaults{kClientFaultWarnings, kWarningPeriod};
    Clock::time_point acceptAgainAt{};
    Clock::time_point now{};
    std::vector<pollfd> polled;
    std::vector<ArrivedRequest> arrived;
};

void WebSocketServer::ListenLoop() {
    pthread_setname_np(pthread_self(), "ws-listener");
    WebSocketGuid guid;
    ListenState state(options_);
    auto& polled = state.polled;
    while (!stopping_) {
        state.now = Clock::now();
        const bool accepting = state.now >= state.acceptAgainAt;
        polled.clear();
        polled.push_back({wakeListener_.Get(), POLLIN, 0});
        polled.push_back({accepting ? listenSocket_.Get() : -1, POLLIN, 0});  // -1: not polled
        state.pending.AppendPollFds(polled);
        auto wakeAt = state.pending.NextDeadline();
        if (!accepting && (!wakeAt || state.acceptAgainAt < *wakeAt))
            wakeAt = state.acceptAgainAt;
        if (::poll(polled.data(), polled.size(), PollTimeout(wakeAt, state.now)) < 0) {
            const int error = errno;
            if (error != EINTR) {
                state.BackOff(error);
                std::this_thread::sleep_for(kAcceptBackOff);
            }
            continue;
        }
        if (polled[0].revents != 0 || stopping_)
            return;  // Stop()
        state.now = Clock::now();
        try {
            state.pending.Advance(std::span(polled).subspan(2), state.now, state.arrived,
                                  state.clientFaults);
            for (auto& request : state.arrived) {
                if (OpenConnections() >= options_.maxConnections) {
                    state.overload.Hit(state.connectionsFull, state.now);
                    continue;
                }
                Establish(std::move(request), guid, state);
            }
            state.arrived.clear();
            if (polled[1].revents != 0 && !AcceptClients(state))
                return;
        } catch (const std::exception& e) {
            engine::log::Error("WebSocket handshake failed: {}", e.what());
            state.arrived.clear();
        }
    }
}

bool WebSocketServer::AcceptClients(ListenState& state) {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        UniqueFd client(
            ::accept4(listenSocket_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client.Valid()) {
            const int error = errno;
            switch (ActionForAcceptError(error)) {
                case AcceptErrorAction::WaitForClients:
                    return true;
                case AcceptErrorAction::AcceptNext:
                    continue;
                case AcceptErrorAction::BackOff:
                    state.BackOff(error);
                    return true;
                case AcceptErrorAction::StopListening:
                    if (!stopping_)
                        engine::log::Error("SocketException {}", ErrorText(error));
                    return false;
            }
        }
        // Past a cap the client is closed here, before it costs more than a moment.
        if (state.pending.Size() >= options_.maxPendingHandshakes) {
            state.overload.Hit(state.pendingFull, state.now);
        } else if (OpenConnections() >= options_.maxConnections) {
            state.overload.Hit(state.connectionsFull, state.now);
        } else {
            state.pending.Add(std::move(client), state.now);
        }
    }
    return true;
}

void WebSocketServer::Establish(ArrivedRequest request, WebSocketGuid& guid, ListenState& state) {
    UniqueFd& client = request.socket;
    const std::string_view received = request.bytes;
    const std::size_t requestEnd = request.requestEnd;
    const auto answer = AnswerHandshake(received.substr(0, requestEnd));
    if (!answer.accepted) {
        state.clientFaults.Hit(answer.logLine, state.now);
        return;
    }
    // The reader blocks in recv(). The reply fits the new socket's send buffer, so sending it
    // blocking cannot stall the listener.
    if (!MakeBlocking(client.Get()) || !SendAll(client.Get(), answer.reply)) {
        state.clientFaults.Hit(fmt::format("SocketException {}", ErrorText(errno)), state.now);
        return;
    }
    engine::log::Info("{}", answer.logLine);
    auto connection = std::make_shared<WebSocketConnection>(WebSocketConnection::Key{}, guid.Next(),
                                                            client.Get());
    client.Release();
    std::vector<std::uint8_t> early(received.begin() + static_cast<std::ptrdiff_t>(requestEnd),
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

std::size_t WebSocketServer::OpenConnections() {
    Reap(false);
    std::lock_guard lock(connectionsMutex_);
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                  [](const auto& c) { return c->SocketOpen(); }));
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
