#include "src/feed/WebSocketConnection.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "engine/core/Log.h"
#include "src/feed/RepeatedWarning.h"
#include "src/feed/WebSocketDataFrame.h"
#include "src/feed/WebSocketEventQueue.h"
#include "src/feed/WebSocketGuid.h"
#include "src/feed/WebSocketOpCode.h"

namespace sprout {

namespace {

// Enough for a few 4 KB messages per read; a larger frame grows the buffer for as long as it needs.
constexpr std::size_t kReadChunk = 16 * 1024;
// Events handed to the queue at once: one lock per batch, and a batch never exceeds the bound.
constexpr std::size_t kBatch = 256;
// A client can send a fragment per frame: the warning is written this often, then counted.
constexpr std::size_t kFragmentWarnings = 3;
constexpr auto kFragmentCountPeriod = std::chrono::seconds(10);

}  // namespace

WebSocketConnection::WebSocketConnection(Key, std::string id, int socket)
    : id_(std::move(id)), socket_(socket) {}

WebSocketConnection::~WebSocketConnection() {
    Shutdown();
    Join();
    CloseSocket();
}

void WebSocketConnection::Start(WebSocketEventQueue& events, std::size_t maxFrameLength,
                                std::vector<std::uint8_t> received) {
    connectionHandler_ =
        std::thread([this, &events, maxFrameLength, received = std::move(received)]() mutable {
            pthread_setname_np(pthread_self(), "ws-reader");
            HandleConnection(events, maxFrameLength, std::move(received));
        });
}

void WebSocketConnection::Shutdown() {
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

void WebSocketConnection::Join() {
    if (!connectionHandler_.joinable())
        return;
    if (connectionHandler_.get_id() == std::this_thread::get_id()) {
        connectionHandler_.detach();  // the reader dropped the last reference as it ended
        return;
    }
    connectionHandler_.join();
}

void WebSocketConnection::CloseSocket() {
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    socketOpen_ = false;
}

void WebSocketConnection::HandleConnection(WebSocketEventQueue& events, std::size_t maxFrameLength,
                                           std::vector<std::uint8_t> buffer) {
    WebSocketGuid guid;
    const std::size_t batchLimit = std::min(kBatch, events.Capacity());
    std::vector<WebSocketEvent> batch;
    std::size_t batchBytes = 0;
    // Delivered events come back from the queue and are refilled: no allocation per message.
    std::vector<WebSocketEvent> spares;
    const auto self = shared_from_this();
    const auto push = [&] {
        batchBytes = 0;
        return events.Push(batch, nullptr, &spares);
    };
    bool queueOpen = true;
    RepeatedWarning fragments("Framentation encoutered.", kFragmentWarnings, kFragmentCountPeriod);
    // The socket is closed only by this thread, so reading it without the lock is safe.
    const int socket = socket_;
    try {
        std::size_t filled = buffer.size();
        buffer.resize(std::max(buffer.size(), kReadChunk));
        bool closing = false;
        while (!closing) {
            std::size_t used = 0;
            std::size_t needed = 0;  // bytes the incomplete frame at the front needs in all
            while (true) {
                const auto read = ReadDataFrame(
                    std::span<const std::uint8_t>(buffer.data() + used, filled - used),
                    maxFrameLength);
                if (read.status == WebSocketFrameStatus::TooLarge) {
                    engine::log::Warning(
                        "WebSocket frame of {} bytes is larger than the limit of {} bytes; "
                        "closing the connection.",
                        read.declaredLength, maxFrameLength);
                    closing = true;
                    break;
                }
                if (read.status == WebSocketFrameStatus::Incomplete) {
                    needed = read.size;
                    break;
                }
                used += read.size;
                const WebSocketDataFrame& frame = read.frame;
                if (frame.rsv != 0) {
                    // No extension is ever negotiated, so the peer is not speaking WebSocket as
                    // agreed: fail the connection (RFC 6455 5.2).
                    engine::log::Warning(
                        "WebSocket frame has reserved bits set ({:#x}) without an extension; "
                        "closing the connection.",
                        frame.rsv);
                    closing = true;
                    break;
                }
                if (!frame.fin) {
                    fragments.Hit(RepeatedWarning::Clock::now());
                } else if (frame.opcode == static_cast<int>(WebSocketOpCode::Text)) {
                    if (spares.empty()) {
                        batch.emplace_back();
                    } else {
                        batch.push_back(std::move(spares.back()));
                        spares.pop_back();
                    }
                    WebSocketEvent& event = batch.back();
                    guid.Next(event.id);
                    event.type = WebSocketEventType::Message;
                    event.connection = self;
                    if (!event.data)
                        event.data.emplace();
                    DecodeText(frame, *event.data);
                    batchBytes += event.data->size();
                    // A full batch goes now, so a reader holds back little while it waits.
                    if (batch.size() >= batchLimit || batchBytes >= events.MaxBytes() / 4) {
                        queueOpen = push();
                        if (!queueOpen)
                            break;
                    }
                } else if (frame.opcode == static_cast<int>(WebSocketOpCode::Close)) {
                    closing = true;
                    break;
                }
            }
            if (queueOpen)
                queueOpen = push();
            if (!queueOpen)
                break;
            if (closing)
                break;
            // Keep the unread tail at the front, then wait (blocking) for more bytes.
            if (used > 0) {
                std::memmove(buffer.data(), buffer.data() + used, filled - used);
                filled -= used;
            }
            // Room for the whole frame (its size is bounded by the limit checked above); back to
            // the usual size once a large frame is through.
            const std::size_t wanted = std::max({needed, filled, kReadChunk});
            if (wanted > buffer.size() || (buffer.size() > kReadChunk && wanted == kReadChunk)) {
                buffer.resize(wanted);
                buffer.shrink_to_fit();
            }
            const ssize_t got = ::recv(socket, buffer.data() + filled, buffer.size() - filled, 0);
            if (got == 0)
                break;  // the peer has gone, with or without a close frame
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                engine::log::Warning("SocketException {}", std::strerror(errno));
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
    } catch (const std::exception& e) {
        engine::log::Error("WebSocket connection {} failed: {}", id_, e.what());
    }
    CloseSocket();
    fragments.Flush();
    // Unless the server is going away (nobody is left to tell): messages still in the batch
    // (after a failure), then Close.
    if (queueOpen && !events.Closed()) {
        engine::log::Info("Client closed the connection.");
        batch.push_back({guid.Next(), WebSocketEventType::Close, self, std::nullopt});
        events.Push(batch);
    }
    finished_ = true;
}

}  // namespace sprout
