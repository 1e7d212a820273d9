/*
 * Tests the handshake functions on request text alone, without a socket. The accept value is
 * checked first by itself and then inside a full reply. A table of requests, each derived from one
 * valid header block, then pins down which requests are accepted and which message a refusal logs.
 * The last test covers finding where a request head ends, which separates it from the bytes that
 * follow.
 */
#include "src/feed/WebSocketHandshake.h"

#include <gtest/gtest.h>

#include "tests/src/feed/TestWebSocketClient.h"

namespace sprout {
namespace {

using testing::UpgradeRequest;

// The key here is also the default key of UpgradeRequest, so the next test expects this same value
// in its reply.
TEST(WebSocketHandshake, AcceptValueIsRfc6455sExample) {
    EXPECT_EQ(AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketHandshake, RepliesWithSwitchingProtocols) {
    const auto answer = AnswerHandshake(UpgradeRequest());
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.logLine, "WebSocket client connected.");
    // The whole reply is compared, including header order and the final blank line, which a client
    // needs to know where the head ends.
    EXPECT_EQ(answer.reply,
              "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

// The checks run in order; the first that fails names the refusal.
TEST(WebSocketHandshake, ChecksInOrder) {
    struct Case {
        std::string request;
        const char* refusal;  // nullptr: accepted
    };
    // Each header ends with its own CRLF, so a case can cut out one line or append another and
    // still have a well-formed block. The helpers and the cases add the request line and the
    // closing blank line.
    const std::string ok =
        "Host: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n"
        "Sec-WebSocket-Version: 13\r\n";
    // `line` must occur in the block exactly, with its CRLF. Otherwise find gives npos and erase
    // throws std::out_of_range.
    auto without = [&](const std::string& line) {
        std::string text = ok;
        text.erase(text.find(line), line.size());
        return "GET / HTTP/1.1\r\n" + text + "\r\n";
    };
    // Only the first occurrence changes and the header keeps its place. The CRLF is left alone, so
    // `line` and `by` are given without it.
    auto replaced = [&](const std::string& line, const std::string& by) {
        std::string text = ok;
        text.replace(text.find(line), line.size(), by);
        return "GET / HTTP/1.1\r\n" + text + "\r\n";
    };
    // The order shows where a request fails several checks: the POST without headers lacks
    // everything, yet only the GET message is expected. Position matters for repeated names too:
    // `Upgrade: h2c` after the valid headers is accepted, but before them it becomes the first
    // value and is refused.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n" + ok + "\r\n", nullptr},
        {replaced("Connection: Upgrade", "Connection: keep-alive, Upgrade"), nullptr},
        {"GET / HTTP/1.1\r\n" + ok + "Upgrade: h2c\r\n\r\n", nullptr},  // the first value counts
        {"GET / HTTP/1.1\r\n" + ok + "upgrade: h2c\r\n\r\n", nullptr},  // in any case
        // Names, the Upgrade value and the Connection tokens in any case (RFC 7230, RFC 6455).
        {replaced("Host: h", "host: h"), nullptr},
        {replaced("Upgrade: websocket", "UPGRADE: WebSocket"), nullptr},
        {replaced("Connection: Upgrade", "connection: upgrade"), nullptr},
        {replaced("Connection: Upgrade", "Connection: keep-alive,upgrade"), nullptr},
        {replaced("Connection: Upgrade", "Connection: Upgrade , keep-alive"), nullptr},
        {replaced("Sec-WebSocket-Key: k", "sec-websocket-key: k"), nullptr},
        {replaced("Sec-WebSocket-Version: 13", "SEC-WEBSOCKET-VERSION: 13"), nullptr},
        {"PUT / HTTP/1.1\r\n" + ok + "\r\n", "Request does not begin with GET."},
        {"GET /\r\n" + ok + "\r\n", "Request does not begin with GET."},  // no request line
        {"POST / HTTP/1.1\r\n\r\n", "Request does not begin with GET."},
        {without("Host: h\r\n"), "Request does not have a Host."},
        {replaced("Host: h", "Hostname: h"), "Request does not have a Host."},
        {without("Upgrade: websocket\r\n"), "Request does not have Upgrade: websocket."},
        {replaced("Upgrade: websocket", "Upgrade: websockets"),
         "Request does not have Upgrade: websocket."},
        {"GET / HTTP/1.1\r\nUpgrade: h2c\r\n" + ok + "\r\n",
         "Request does not have Upgrade: websocket."},
        {without("Connection: Upgrade\r\n"), "Request does not have Connection: Upgrade."},
        // A token is compared whole, not searched for.
        {replaced("Connection: Upgrade", "Connection: keep-alive, Upgraded"),
         "Request does not have Connection: Upgrade."},
        {replaced("Connection: Upgrade", "Connection: NoUpgrade"),
         "Request does not have Connection: Upgrade."},
        {without("Sec-WebSocket-Key: k\r\n"), "Request does not have Sec-WebSocket-Key"},
        {without("Sec-WebSocket-Version: 13\r\n"),
         "Request does not have Sec-WebSocket-Version: 13"},
        {replaced("Sec-WebSocket-Version: 13", "Sec-WebSocket-Version: 8"),
         "Request does not have Sec-WebSocket-Version: 13"},
    };
    for (const Case& c : cases) {
        const auto answer = AnswerHandshake(c.request);
        // The request is printed on failure because the cases share one loop and the line number
        // alone would not tell which one failed.
        EXPECT_EQ(answer.accepted, c.refusal == nullptr) << c.request;
        // Accepted cases check only the flag, as their log line and reply are covered by the test
        // above. A refusal must also leave the reply empty.
        if (c.refusal) {
            EXPECT_EQ(answer.logLine, c.refusal) << c.request;
            EXPECT_EQ(answer.reply, "");
        }
    }
}

// The result is the offset just past the blank line. With CRLF that is 16 + 9 + 2 = 27, so the two
// frame bytes behind it are not counted; with bare LF it is 15 + 8 + 1 = 24. A head whose last
// header line has ended, but with no blank line yet, has no end.
TEST(WebSocketHandshake, FindsTheEndOfTheRequest) {
    EXPECT_EQ(FindRequestEnd("GET / HTTP/1.1\r\nHost: h\r\n"), std::nullopt);
    EXPECT_EQ(FindRequestEnd("GET / HTTP/1.1\r\nHost: h\r\n\r\n\x81\x80"), 27u);
    EXPECT_EQ(FindRequestEnd("GET / HTTP/1.1\nHost: h\n\n"), 24u);
    EXPECT_EQ(FindRequestEnd(""), std::nullopt);
}

}  // namespace
}  // namespace sprout
