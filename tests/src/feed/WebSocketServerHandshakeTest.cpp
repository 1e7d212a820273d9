// The server over real sockets on 127.0.0.1: handshakes accepted and refused, bounded handshakes,
// starting and stopping.
#include <gtest/gtest.h>

#include <regex>

#include "tests/src/feed/ServerFixture.h"

namespace sprout::testing {
namespace {

using namespace std::chrono_literals;

class WebSocketServerHandshake : public ServerFixture {};

TEST_F(WebSocketServerHandshake, AcceptsAnUpgradeAndRepliesWithTheAcceptValue) {
    StartServer();
    EXPECT_TRUE(log.Contains("WebSocket server is listening for incoming connections."));
    ASSERT_GT(server->Port(), 0);
    TestWebSocketClient client(server->Port());
    ASSERT_TRUE(client.Send(UpgradeRequest()));
    EXPECT_EQ(client.ReadUntil("\r\n\r\n"),
              "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_TRUE(log.Contains("WebSocket client connected."));
    EXPECT_TRUE(std::regex_match(
        seen[0],
        std::regex("open [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << seen[0];
}

// Each refused request is logged, answered with nothing, and its socket closed.
TEST_F(WebSocketServerHandshake, RefusesEachFaultWithItsLogLineAndClosesTheSocket) {
    struct Case {
        const char* request;
        const char* line;
    };
    const Case cases[] = {
        {"POST /feed HTTP/1.1\r\nHost: a\r\n\r\n", "Request does not begin with GET."},
        {"GET /feed HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", "Request does not have a Host."},
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: WebSocket\r\n\r\n",
         "Request does not have Upgrade: websocket."},
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nconnection: Upgrade\r\n\r\n",
         "Request does not have Connection: Upgrade."},
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
         "Request does not have Sec-WebSocket-Key"},
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: x\r\nSec-WebSocket-Version: 8\r\n\r\n",
         "Request does not have Sec-WebSocket-Version: 13"},
    };
    StartServer();
    for (const Case& c : cases) {
        log.Clear();
        TestWebSocketClient client(server->Port());
        ASSERT_TRUE(client.Send(c.request));
        EXPECT_EQ(client.ReadUntil("\r\n"), "") << c.request;
        EXPECT_TRUE(client.WaitForClose()) << c.request;
        EXPECT_TRUE(log.Contains(c.line)) << c.request;
        EXPECT_FALSE(log.Contains("WebSocket client connected."));
    }
    loop.Steps(3);
    EXPECT_TRUE(seen.empty());
}

TEST_F(WebSocketServerHandshake, TakesARequestThatArrivesInPiecesWithFramesBehindIt) {
    StartServer();
    TestWebSocketClient client(server->Port());
    const std::string request = UpgradeRequest();
    for (std::size_t i = 0; i < request.size(); i += 7) {
        ASSERT_TRUE(client.Send(request.substr(i, 7)));
        std::this_thread::sleep_for(1ms);
    }
    // The first frame may come before the reply has been read.
    ASSERT_TRUE(client.Send(MakeFrame(1, "early")));
    EXPECT_TRUE(client.ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 101"));
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(seen[1], "message early");
}

// Handshakes are serial: a client that sends nothing, or a header without end, is dropped after
// the bound, and the next client gets through.
TEST_F(WebSocketServerHandshake, DropsSilentAndEndlessRequestsSoLaterClientsGetThrough) {
    WebSocketServerOptions options;
    options.handshakeTimeout = 300ms;
    options.maxRequestBytes = 1024;
    StartServer(options);

    TestWebSocketClient silent(server->Port());
    TestWebSocketClient endless(server->Port());
    TestWebSocketClient next(server->Port());
    ASSERT_TRUE(endless.Send("GET / HTTP/1.1\r\n" + std::string(2000, 'X')));
    ASSERT_TRUE(next.Send(UpgradeRequest()));
    EXPECT_TRUE(silent.WaitForClose());
    EXPECT_TRUE(endless.WaitForClose());
    EXPECT_TRUE(next.ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 101"));
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_TRUE(log.Contains("Request did not arrive within 300 ms."));
    EXPECT_TRUE(log.Contains("Request is larger than 1024 bytes."));
}

TEST_F(WebSocketServerHandshake, StopEndsListeningButOpenConnectionsGoOn) {
    StartServer();
    TestWebSocketClient open(server->Port());
    ASSERT_TRUE(open.Handshake());
    ASSERT_TRUE(WaitForEvents(1));
    const int port = server->Port();
    server->Stop();
    EXPECT_FALSE(server->Listening());
    EXPECT_TRUE(log.Contains("SocketException "));
    TestWebSocketClient late(port);
    EXPECT_FALSE(late.Connected());

    ASSERT_TRUE(open.Send(MakeFrame(1, "after stop")));
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(seen[1], "message after stop");
}

// Neither a handshake that would wait for an hour nor idle connections hold up Stop() or the
// destructor: a fault here hangs the test.
TEST_F(WebSocketServerHandshake, StopAndDestructionDoNotWaitForClients) {
    WebSocketServerOptions options;
    options.handshakeTimeout = std::chrono::hours(1);
    StartServer(options);
    TestWebSocketClient idle(server->Port());
    ASSERT_TRUE(idle.Handshake());
    ASSERT_TRUE(WaitForEvents(1));
    TestWebSocketClient silent(server->Port());
    server->Stop();
    server.reset();
    EXPECT_TRUE(idle.WaitForClose());
    EXPECT_TRUE(silent.WaitForClose());
}

TEST_F(WebSocketServerHandshake, StartFailsOnABadAddressOrAPortInUse) {
    StartServer();
    {
        WebSocketServerOptions taken;
        taken.port = server->Port();
        WebSocketServer second(taken);
        EXPECT_FALSE(second.Start());
        EXPECT_TRUE(log.Contains("SocketException Address already in use"));
    }
    WebSocketServerOptions badAddress;
    badAddress.address = "localhost:80";
    WebSocketServerOptions badPort;
    badPort.port = 65536 + server->Port();  // would wrap to the port in use
    for (const auto& options : {badAddress, badPort}) {
        WebSocketServer other(options);
        EXPECT_FALSE(other.Start());
        EXPECT_FALSE(other.Listening());
    }
    EXPECT_TRUE(log.Contains("port " + std::to_string(badPort.port) + " is out of range"));
}

TEST_F(WebSocketServerHandshake, ListensOnLoopbackUnlessToldOtherwise) {
    EXPECT_EQ(WebSocketServerOptions{}.address, "127.0.0.1");
    StartServer();
    EXPECT_EQ(server->Address(), "127.0.0.1");
}

}  // namespace
}  // namespace sprout::testing
