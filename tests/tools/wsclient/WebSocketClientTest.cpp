/*
 * Drives the WebSocket client against a real loopback connection and checks both directions of the
 * exchange. A TinyServer supplies the reply that a test wants, and the client must accept it or
 * throw. What the client sent is then read back from the server, as header text or through
 * DecodeFrames, after Join has made sure that the serving thread is done. Each TinyServer takes
 * one connection, so every connection a test makes needs its own server.
 */
#include "tools/wsclient/WebSocketClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>

#include "TinyServer.h"
#include "tools/wsclient/Handshake.h"

namespace wsclient {
namespace {

using testing::DecodeFrames;
using testing::TinyServer;

// Finds a header by its exact, case-sensitive name. The leading line break keeps the name from
// matching inside another header or in the request line. A missing header gives a text that no
// expected value equals, so the comparison fails with a readable message.
std::string HeaderValue(const std::string& head, const std::string& name) {
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "(missing)";
    // The 4 counts the line break before the name and the colon and space after it. For "Host" the
    // match is 8 characters long, and the value starts right behind it.
    const auto start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
}

TEST(SecWebSocketAcceptTest, MatchesTheWorkedExampleOfTheProtocol) {
    // RFC 6455, section 1.3.
    EXPECT_EQ(SecWebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// Two connections are enough to show that the key changes: the set keeps both only if they differ.
TEST(WebSocketClientTest, OpeningRequestCarriesAFreshSixteenByteKey) {
    std::set<std::string> keys;
    for (int i = 0; i < 2; ++i) {
        TinyServer server(TinyServer::Accepting);
        auto client = WebSocketClient::Connect("127.0.0.1", server.Port());
        EXPECT_TRUE(client.Close());
        server.Join();
        const std::string& request = server.Request();
        EXPECT_THAT(request, ::testing::StartsWith("GET / HTTP/1.1\r\n"));
        EXPECT_EQ(HeaderValue(request, "Host"), "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(HeaderValue(request, "Upgrade"), "websocket");
        EXPECT_EQ(HeaderValue(request, "Connection"), "Upgrade");
        EXPECT_EQ(HeaderValue(request, "Sec-WebSocket-Version"), "13");
        const std::string key = HeaderValue(request, "Sec-WebSocket-Key");
        unsigned char nonce[32];
        // Sixteen bytes encode to 24 base64 characters. This must hold before the decode below,
        // which reads exactly 24 characters and writes 18 bytes into the 32-byte buffer.
        ASSERT_EQ(key.size(), 24u);
        // EVP_DecodeBlock counts the two padding bytes of a 16-byte nonce.
        EXPECT_EQ(EVP_DecodeBlock(nonce, reinterpret_cast<const unsigned char*>(key.data()), 24),
                  18);
        EXPECT_THAT(key, ::testing::EndsWith("=="));
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 2u);
}

// Header names and the upgrade tokens are compared without regard to case, and "upgrade" may be
// one entry of a comma-separated Connection list. The accept value itself is case-sensitive, so it
// is computed from the client's key.
TEST(WebSocketClientTest, AcceptsAReplyWhoseHeadersDifferOnlyInCase) {
    TinyServer server([](const std::string& key) {
        return "HTTP/1.1 101 Switching Protocols\r\nconnection: keep-alive, upgrade\r\n"
               "upgrade: WebSocket\r\nsec-websocket-accept: " +
               SecWebSocketAccept(key) + "\r\n\r\n";
    });
    EXPECT_NO_THROW(WebSocketClient::Connect("127.0.0.1", server.Port()).Close());
}

TEST(WebSocketClientTest, RefusesABadHandshakeReply) {
    struct Case {
        const char* name;
        TinyServer::Reply reply;
        const char* expected;
    };
    // Builds a reply function with a correct accept value, so that the status line or the omitted
    // header is the only reason to refuse. The inner lambda captures by value because it runs on
    // the server's thread, long after these parameters are gone.
    const auto headWith = [](std::string status, bool upgrade, bool connection) {
        return [=](const std::string& key) {
            return status + (upgrade ? "Upgrade: websocket\r\n" : "") +
                   (connection ? "Connection: Upgrade\r\n" : "") +
                   "Sec-WebSocket-Accept: " + SecWebSocketAccept(key) + "\r\n\r\n";
        };
    };
    const Case cases[] = {
        {"not switching", headWith("HTTP/1.1 400 Bad Request\r\n", true, true), "refused"},
        {"no upgrade", headWith("HTTP/1.1 101 Switching Protocols\r\n", false, true),
         "Upgrade: websocket"},
        {"no connection", headWith("HTTP/1.1 101 Switching Protocols\r\n", true, false),
         "Connection: Upgrade"},
        {"accept of another key",
         [](const std::string&) {
             // This accept value belongs to the sample key of the protocol's example, not to the
             // fresh key the client has just sent.
             return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="
                    "\r\n\r\n";
         },
         "does not match"},
        {"closed without a reply", [](const std::string&) { return std::string(); },
         "closed the connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TinyServer server(c.reply);
        try {
            WebSocketClient::Connect("127.0.0.1", server.Port());
            // Reached only if Connect returns. The failure is recorded rather than thrown, so the
            // remaining cases still run.
            ADD_FAILURE() << "connected";
        } catch (const WebSocketClientError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.expected));
        }
    }
}

TEST(WebSocketClientTest, SendsMaskedTextFramesInTheShortestLengthFormThenAClose) {
    struct Size {
        std::size_t bytes;
        int lengthBits;
    };
    // The sizes sit on both sides of each switch in length form: 125 is the last to fit in 7 bits,
    // 126 the first to need 16, 65535 the last to fit in 16 and 65536 the first to need 64. An
    // empty text must still produce a frame.
    const Size sizes[] = {{0, 7},    {1, 7},      {125, 7},    {126, 16},
                          {200, 16}, {65535, 16}, {65536, 64}, {70001, 64}};
    TinyServer server(TinyServer::Accepting);
    auto client = WebSocketClient::Connect("127.0.0.1", server.Port());
    std::vector<std::string> texts;
    for (const auto& size : sizes) {
        std::string text;
        for (std::size_t i = 0; i < size.bytes; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        client.SendText(text);
        texts.push_back(std::move(text));
    }
    EXPECT_TRUE(client.Close(1001));
    EXPECT_FALSE(client.IsOpen());
    server.Join();

    const auto frames = DecodeFrames(server.Received());
    // One frame per text plus the close frame. The assertion guards the indexing below.
    ASSERT_EQ(frames.size(), std::size(sizes) + 1);
    std::set<std::uint32_t> keys;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i].bytes);
        EXPECT_TRUE(frames[i].fin);
        EXPECT_EQ(frames[i].opcode, 1);
        EXPECT_TRUE(frames[i].masked);
        EXPECT_EQ(frames[i].lengthBits, sizes[i].lengthBits);
        EXPECT_EQ(frames[i].payload, texts[i]);
        keys.insert(frames[i].maskingKey);
    }
    const auto& close = frames.back();
    EXPECT_TRUE(close.fin && close.masked);
    EXPECT_EQ(close.opcode, 8);
    // The close payload is the status code in two bytes, highest first: 0x03 * 256 + 0xE9 = 768 +
    // 233 = 1001.
    EXPECT_EQ(close.payload, std::string("\x03\xE9", 2));  // 1001
    // A fresh key per frame: nine equal keys out of 2^32 would mean the key is not random.
    EXPECT_EQ(keys.size(), std::size(sizes));
}

// The server never ends its side, so Close gives up after the 200 ms timeout and returns false.
// The client counts as closed all the same, and a later send must throw.
TEST(WebSocketClientTest, CloseReportsAServerThatKeepsTheConnectionOpen) {
    TinyServer server(TinyServer::Accepting, /*closeAfterRead=*/false);
    ConnectOptions options;
    options.timeout = std::chrono::milliseconds(200);
    auto client = WebSocketClient::Connect("127.0.0.1", server.Port(), options);
    EXPECT_FALSE(client.Close());
    EXPECT_FALSE(client.IsOpen());
    EXPECT_THROW(client.SendText("late"), WebSocketClientError);
}

TEST(WebSocketClientTest, ConnectingToAClosedPortFails) {
    std::uint16_t port = 0;
    {
        // The server exists only to obtain a port number that was free a moment ago. Leaving the
        // block destroys it and closes the listening socket, so nothing answers there when the
        // client connects.
        TinyServer server(TinyServer::Accepting);
        port = server.Port();
    }
    EXPECT_THROW(WebSocketClient::Connect("127.0.0.1", port), WebSocketClientError);
}

}  // namespace
}  // namespace wsclient
