/*
 * Runs a one-connection server on its own thread and decodes the frames it recorded. The
 * constructor is listening before the thread starts, so a client can connect as soon as it
 * returns. The thread splits the incoming stream at the blank line into the request and the bytes
 * after it, sends the reply and keeps recording. The request and the recorded bytes have no lock,
 * so they are to be read after Join.
 */
#include "TinyServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/wsclient/Handshake.h"

namespace wsclient::testing {

TinyServer::TinyServer(Reply reply, bool closeAfterRead)
    : reply_(std::move(reply)), closeAfterRead_(closeAfterRead) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one and tests do not compete for a fixed
    // number; getsockname then writes the chosen port back into `address`.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listenFd_, 1) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("test server cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

TinyServer::~TinyServer() {
    // Shutting the sockets down wakes a thread blocked in accept or recv, so the join can finish.
    // The descriptors are closed only after the join, because a closed number could be reused
    // while the thread still works with it.
    if (clientFd_ >= 0)
        shutdown(clientFd_, SHUT_RDWR);
    shutdown(listenFd_, SHUT_RDWR);
    Join();
    if (clientFd_ >= 0)
        close(clientFd_);
    close(listenFd_);
}

void TinyServer::Join() {
    // The check lets a test call Join itself and the destructor call it again.
    if (thread_.joinable())
        thread_.join();
}

std::string TinyServer::Accepting(const std::string& key) {
    return "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Accept: " +
           SecWebSocketAccept(key) + "\r\n\r\n";
}

void TinyServer::Serve() {
    clientFd_ = accept(listenFd_, nullptr, nullptr);
    if (clientFd_ < 0)
        return;
    timeval timeout{5, 0};
    setsockopt(clientFd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string bytes;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        const ssize_t got = recv(clientFd_, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The search covers all bytes so far, since the blank line may be split between two reads.
        headEnd = bytes.find("\r\n\r\n");
    }
    request_ = bytes.substr(0, headEnd + 4);
    // A read can run past the header, and those bytes already belong to the client's frames.
    received_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(headEnd + 4), bytes.end());

    std::string key;
    const std::string name = "Sec-WebSocket-Key: ";
    if (const auto at = request_.find(name); at != std::string::npos)
        key = request_.substr(at + name.size(), request_.find("\r\n", at) - at - name.size());
    const std::string reply = reply_(key);
    if (reply.empty()) {
        shutdown(clientFd_, SHUT_RDWR);
        return;
    }
    // MSG_NOSIGNAL turns a write to a departed client into an error return instead of a SIGPIPE
    // that would end the test process.
    send(clientFd_, reply.data(), reply.size(), MSG_NOSIGNAL);

    for (;;) {
        const ssize_t got = recv(clientFd_, buffer, sizeof buffer, 0);
        // Zero means the client has ended its side; a negative result includes five seconds
        // without data.
        if (got <= 0)
            break;
        received_.insert(received_.end(), buffer, buffer + got);
    }
    // Otherwise the connection stays open until the server is destroyed.
    if (closeAfterRead_)
        shutdown(clientFd_, SHUT_RDWR);
}

std::vector<DecodedFrame> DecodeFrames(const std::vector<std::uint8_t>& bytes) {
    std::vector<DecodedFrame> frames;
    std::size_t at = 0;
    auto need = [&](std::size_t n) {
        if (at + n > bytes.size())
            throw std::runtime_error("truncated frame");
    };
    while (at < bytes.size()) {
        need(2);
        DecodedFrame frame;
        frame.fin = (bytes[at] & 0x80) != 0;
        frame.opcode = bytes[at] & 0x0F;
        frame.masked = (bytes[at + 1] & 0x80) != 0;
        std::uint64_t length = bytes[at + 1] & 0x7F;
        at += 2;
        frame.lengthBits = 7;
        // 126 and 127 are markers, not lengths: the real length follows in 2 or 8 bytes, highest
        // byte first. A payload of 200 arrives as 126, 0x00, 0xC8.
        if (length == 126 || length == 127) {
            const std::size_t n = length == 126 ? 2 : 8;
            need(n);
            length = 0;
            for (std::size_t i = 0; i < n; ++i)
                length = length << 8 | bytes[at + i];
            at += n;
            frame.lengthBits = n == 2 ? 16 : 64;
        }
        std::uint8_t key[4] = {0, 0, 0, 0};
        if (frame.masked) {
            need(4);
            for (int i = 0; i < 4; ++i) {
                key[i] = bytes[at + static_cast<std::size_t>(i)];
                frame.maskingKey = frame.maskingKey << 8 | key[i];
            }
            at += 4;
        }
        need(length);
        for (std::size_t i = 0; i < length; ++i)
            frame.payload.push_back(static_cast<char>(bytes[at + i] ^ key[i % 4]));
        at += length;
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace wsclient::testing
