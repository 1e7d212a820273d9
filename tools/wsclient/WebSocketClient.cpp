/*
 * Runs one WebSocket connection over a blocking POSIX socket. Connect opens the TCP socket, hands
 * it to a client object and then does the handshake, so a client that reaches the caller is ready
 * to send. Outgoing frames pass through SendFrames to SendAll, which loops until the kernel has
 * taken every byte. The descriptor fd_ is the shared state: -1 means closed, and moving or closing
 * a client resets it so that a socket is closed once. Timeouts set on the socket before connecting
 * also govern the later sends and reads.
 */
#include "tools/wsclient/WebSocketClient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/wsclient/Handshake.h"
#include "tools/wsclient/WebSocketFrame.h"

namespace wsclient {

namespace {

// Limits how much a server can make the client buffer when it never ends its reply head.
constexpr std::size_t kMaxReplyHead = 16 * 1024;

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
[[noreturn]] void Fail(const std::string& what) {
    throw WebSocketClientError(what + ": " + std::strerror(errno));
}

// Splits the time into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
void SetTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    // On Linux the send timeout also bounds connect().
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int ConnectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0)
        throw WebSocketClientError("cannot resolve " + host + ": " + gai_strerror(status));
    std::string lastError = "no address";
    int fd = -1;
    // Tries the resolved addresses in order and stops at the first that connects. Each attempt
    // gets a new socket with the full timeout, so several dead addresses add up their waits.
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        SetTimeouts(fd, timeout);
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            lastError = std::strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    // Freed before the failure check, so the list is released whether or not a connection was
    // made.
    freeaddrinfo(found);
    if (fd < 0)
        throw WebSocketClientError("cannot connect to " + host + ":" + service + ": " + lastError);
    const int on = 1;
    // Feed messages are small and due now; do not hold them back for coalescing.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void SendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an EPIPE error instead of a SIGPIPE that would end the process.
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // On this blocking socket these codes mean that the send timeout ran out.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                throw WebSocketClientError("send timed out: the server stopped reading");
            Fail("send failed");
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

std::string ReadReplyHead(int fd) {
    std::string head;
    char buffer[1024];
    // Searches all the text gathered so far, because the blank line may be split between two
    // reads.
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Checked before each read, so the head can pass the limit by at most one 1024-byte
        // buffer.
        if (head.size() > kMaxReplyHead)
            throw WebSocketClientError("the handshake reply is too long");
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got == 0)
            throw WebSocketClientError("the server closed the connection during the handshake");
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                throw WebSocketClientError("no handshake reply in time");
            Fail("reading the handshake reply failed");
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
    // Anything past the head would be server frames, which this client does not read.
    head.resize(head.find("\r\n\r\n") + 4);
    return head;
}

}  // namespace

WebSocketClient WebSocketClient::Connect(const std::string& host, std::uint16_t port,
                                         const ConnectOptions& options) {
    // The client owns the socket from here on, so a throw in the handshake below closes it through
    // the destructor.
    WebSocketClient client(ConnectTcp(host, port, options.timeout), options.timeout);
    const std::string key = MakeSecWebSocketKey();
    const std::string request = OpeningRequest(host, port, options.path, key);
    SendAll(client.fd_, request.data(), request.size());
    if (auto problem = CheckOpeningResponse(ReadReplyHead(client.fd_), key))
        throw WebSocketClientError("handshake with " + host + ":" + std::to_string(port) +
                                   " failed: " + *problem);
    return client;
}

WebSocketClient::WebSocketClient(WebSocketClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), timeout_(other.timeout_) {}

WebSocketClient& WebSocketClient::operator=(WebSocketClient&& other) noexcept {
    // Without this check a self-move would close the very socket it is meant to keep.
    if (this != &other) {
        CloseSocket();
        fd_ = std::exchange(other.fd_, -1);
        timeout_ = other.timeout_;
    }
    return *this;
}

WebSocketClient::~WebSocketClient() {
    CloseSocket();
}

void WebSocketClient::CloseSocket() {
    if (fd_ >= 0)
        close(std::exchange(fd_, -1));
}

void WebSocketClient::SendText(std::string_view text) {
    SendFrames(EncodeFrame(Opcode::Text, text, RandomMaskingKey()));
}

void WebSocketClient::SendFrames(std::span<const std::uint8_t> frames) {
    // SendText and Close send through here too, so this one check covers them as well.
    if (fd_ < 0)
        throw WebSocketClientError("the connection is closed");
    SendAll(fd_, frames.data(), frames.size());
}

bool WebSocketClient::Close(std::uint16_t code) {
    if (fd_ < 0)
        return true;
    bool ended = false;
    try {
        SendFrames(EncodeFrame(Opcode::Close, ClosePayload(code), RandomMaskingKey()));
        // Ends only the sending side: data already queued still goes out, and the server's answer
        // can still be read.
        shutdown(fd_, SHUT_WR);
        // The server ends the TCP connection once it has read the close frame (and everything
        // before it); a server that answers with its own close frame first is read past.
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        char buffer[4096];
        while (!ended) {
            // Recomputed each round from one fixed deadline, so a server that keeps sending cannot
            // prolong the wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            // Zero bytes means the server ended the connection, and an error such as a reset
            // counts as ended too. Received data is dropped and the loop goes on.
            ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
        }
    } catch (const WebSocketClientError&) {
        // The peer has gone already: nothing more to close.
        ended = true;
    }
    CloseSocket();
    return ended;
}

}  // namespace wsclient
