/*
 * Builds WebSocket frames and an upgrade request as byte strings, and exchanges raw bytes with a
 * server over one loopback TCP socket. The constructor opens the socket and the other methods
 * share it through socket_, where -1 stands for no connection. A test normally connects, calls
 * Handshake, then sends frames and reads replies. Reads first poll against a deadline, so a silent
 * server makes a test fail instead of hang.
 */
#include "tests/src/feed/TestWebSocketClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace sprout::testing {

// The payload size picks the header form: 5 bytes fit in the second byte, 200 bytes give the
// marker 126 and then 00 c8, and 70000 bytes give 127 and then eight length bytes ending 01 11 70.
std::string MakeFrame(int opcode, std::string_view payload, bool mask, bool fin) {
    std::string frame;
    frame.push_back(static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0f)));
    // The mask flag is the top bit of the byte whose low seven bits hold the length or marker, so
    // the two can be ORed together.
    const char maskBit = mask ? static_cast<char>(0x80) : 0;
    const std::uint64_t n = payload.size();
    if (n < 126) {
        frame.push_back(static_cast<char>(maskBit | static_cast<char>(n)));
    } else if (n <= 0xffff) {
        frame.push_back(static_cast<char>(maskBit | 126));
        frame.push_back(static_cast<char>(n >> 8));
        frame.push_back(static_cast<char>(n & 0xff));
    } else {
        frame.push_back(static_cast<char>(maskBit | 127));
        // Length bytes go out most significant first, whatever the byte order of the machine.
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((n >> shift) & 0xff));
    }
    if (!mask)
        return frame.append(payload);
    const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
    frame.append(reinterpret_cast<const char*>(key), 4);
    // The key repeats every four bytes, so payload byte 4 uses key[0] again. XOR with the same key
    // restores the text.
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
    return frame;
}

std::string UpgradeRequest(std::string_view extra, std::string_view key) {
    std::string request =
        "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: ";
    request.append(key);
    request.append("\r\nSec-WebSocket-Version: 13\r\n");
    request.append(extra);
    // This CRLF makes the blank line that ends the request head, so `extra` must bring its own
    // line ends.
    request.append("\r\n");
    return request;
}

// On either failure socket_ keeps its initial -1, which is what Connected() tests.
TestWebSocketClient::TestWebSocketClient(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return;
    }
    socket_ = s;
}

TestWebSocketClient::~TestWebSocketClient() {
    Drop();
}

bool TestWebSocketClient::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error return; a SIGPIPE would end the whole test process.
        const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string TestWebSocketClient::ReadUntil(std::string_view until,
                                           std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::string read;
    char chunk[4096];
    // Searching all the text read so far finds a delimiter split between two chunks. Bytes that
    // arrived after it are returned too, and a timeout or close returns what came so far, so
    // callers check the content.
    while (read.find(until) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{socket_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        read.append(chunk, static_cast<std::size_t>(got));
    }
    return read;
}

bool TestWebSocketClient::WaitForClose(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    char chunk[4096];
    while (Clock::now() < deadline) {
        pollfd wait{socket_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            continue;
        // Pending data is discarded on the way to the end of the stream. A reset connection counts
        // as closed, like an orderly end.
        const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got <= 0)
            return true;
    }
    return false;
}

bool TestWebSocketClient::ClosedByPeer() {
    pollfd wait{socket_, POLLIN, 0};
    if (::poll(&wait, 1, 0) <= 0)
        return false;
    char byte;
    // A closed stream polls readable but yields no byte. Peeking leaves real data in place, and
    // while such data is unread the result is false.
    return ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

bool TestWebSocketClient::Handshake(std::string_view request) {
    // The default request is a temporary string that lives until Send returns, so the view passed
    // to it stays valid.
    if (!Send(request.empty() ? UpgradeRequest() : request))
        return false;
    return ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 101 Switching Protocols\r\n");
}

void TestWebSocketClient::Drop() {
    if (socket_ >= 0)
        ::close(socket_);
    // Forgetting the number keeps the destructor from closing it again after an explicit Drop,
    // when another socket may already have it.
    socket_ = -1;
}

void TestWebSocketClient::ShutdownSend() {
    ::shutdown(socket_, SHUT_WR);
}

}  // namespace sprout::testing
