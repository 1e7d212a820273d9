// The server over real sockets on 127.0.0.1: handshakes accepted and refused, bounded handshakes,
// starting and stopping.
#include <gtest/gtest.h>

#include <cstdio>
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
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websockets\r\n\r\n",
         "Request does not have Upgrade: websocket."},
        {"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgraded\r\n\r\n",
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

// Header names and the Upgrade value in any case, and Connection as a token list: what browsers
// and client libraries send.
TEST_F(WebSocketServerHandshake, AcceptsHeadersInAnyCaseAndConnectionAsATokenList) {
    const char* const requests[] = {
        "GET / HTTP/1.1\r\nhost: a\r\nupgrade: websocket\r\nconnection: Upgrade\r\n"
        "sec-websocket-key: dGhlIHNhbXBsZSBub25jZQ==\r\nsec-websocket-version: 13\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\nUpgrade: WebSocket\r\nConnection: upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
        "GET / HTTP/1.1\r\nHOST: a\r\nUPGRADE: WEBSOCKET\r\nConnection: keep-alive, Upgrade\r\n"
        "SEC-WEBSOCKET-KEY: dGhlIHNhbXBsZSBub25jZQ==\r\nSEC-WEBSOCKET-VERSION: 13\r\n\r\n",
    };
    StartServer();
    std::vector<std::unique_ptr<TestWebSocketClient>> clients;
    for (const char* request : requests) {
        auto& client = *clients.emplace_back(std::make_unique<TestWebSocketClient>(server->Port()));
        ASSERT_TRUE(client.Send(request));
        EXPECT_EQ(
            client.ReadUntil("\r\n\r\n"),
            "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n")
            << request;
    }
    EXPECT_TRUE(WaitFor([&] { return Count("open ") == std::size(requests); }));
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

// A client that sends nothing, or a header without end, is dropped after its bound; the next
// client does not wait for them.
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

// Clients can fail their handshakes at will: each reason is written a few times, then counted,
// and the count goes out when the listener stops.
TEST_F(WebSocketServerHandshake, RepeatedHandshakeFaultsAreCountedNotEachWritten) {
    constexpr std::size_t kClients = 40;
    WebSocketServerOptions options;
    options.handshakeTimeout = 200ms;
    StartServer(options);
    std::vector<std::unique_ptr<TestWebSocketClient>> silent;
    for (std::size_t i = 0; i < kClients; ++i)
        silent.push_back(std::make_unique<TestWebSocketClient>(server->Port()));
    for (auto& client : silent)
        EXPECT_TRUE(client->WaitForClose());
    server->Stop();
    const std::string line = "Request did not arrive within 200 ms.";
    std::size_t written = 0, counted = 0;
    for (const auto& captured : log.Lines()) {
        std::size_t more = 0;
        if (captured.text == line)
            ++written;
        else if (std::sscanf(captured.text.c_str(),
                             "Request did not arrive within 200 ms. (%zu more", &more) == 1)
            counted += more;
    }
    EXPECT_LT(written, kClients / 2);
    EXPECT_EQ(written + counted, kClients);
}

// 200 clients that connect and then send nothing, or only the start of a request, do not keep a
// real one out: it gets its 101 long before even one stalled handshake could time out, while the
// stalled ones are still waiting.
TEST_F(WebSocketServerHandshake, ARealClientGetsInPastTwoHundredStalledOnes) {
    StartServer();  // the default handshake timeout of 5 s
    const auto timeout = WebSocketServerOptions{}.handshakeTimeout;
    std::vector<std::unique_ptr<TestWebSocketClient>> stalled;
    for (int i = 0; i < 200; ++i) {
        stalled.push_back(std::make_unique<TestWebSocketClient>(server->Port()));
        ASSERT_TRUE(stalled.back()->Connected());
        if (i % 2 == 1)
            ASSERT_TRUE(stalled.back()->Send("GET / HTTP/1.1\r\nHost: a\r\n"));
    }
    TestWebSocketClient real(server->Port());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(real.Send(UpgradeRequest()));
    const std::string reply = real.ReadUntil("\r\n\r\n", timeout / 2);
    const auto took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 101")) << "after " << took.count() << " ms";
    RecordProperty("connect_ms_past_200_stalled", std::to_string(took.count()));
    std::printf("[ figure   ] 101 past 200 stalled handshakes after %.2f ms\n", took.count());
    std::size_t closed = 0;
    for (auto& client : stalled)
        closed += client->ClosedByPeer();
    EXPECT_EQ(closed, 0u);
}

// Past the cap on pending handshakes a client is closed as soon as it is accepted (the handshake
// timeout of an hour plays no part), with one log line for them all; a freed place is taken again.
TEST_F(WebSocketServerHandshake, ClosesClientsPastThePendingCapAtOnce) {
    WebSocketServerOptions options;
    options.handshakeTimeout = std::chrono::hours(1);
    options.maxPendingHandshakes = 4;
    StartServer(options);
    std::vector<std::unique_ptr<TestWebSocketClient>> silent;
    for (int i = 0; i < 4; ++i)
        silent.push_back(std::make_unique<TestWebSocketClient>(server->Port()));
    for (int i = 0; i < 5; ++i) {
        TestWebSocketClient excess(server->Port());
        EXPECT_TRUE(excess.WaitForClose()) << i;
    }
    EXPECT_EQ(log.Count("WebSocket server has 4 handshakes pending; refusing a client."), 1u);
    for (auto& client : silent)
        EXPECT_FALSE(client->ClosedByPeer());

    silent[0]->Drop();
    ASSERT_TRUE(
        WaitFor([&] { return log.Contains("Client left before its request was complete."); }));
    TestWebSocketClient real(server->Port());
    EXPECT_TRUE(real.Handshake());
}

// Past the cap on open connections a handshake is refused (closed, no reply), with one log line;
// once a connection has closed, the next client gets in.
TEST_F(WebSocketServerHandshake, RefusesClientsPastTheConnectionCapUntilOneCloses) {
    WebSocketServerOptions options;
    options.maxConnections = 2;
    StartServer(options);
    TestWebSocketClient first(server->Port()), second(server->Port());
    ASSERT_TRUE(first.Handshake());
    ASSERT_TRUE(second.Handshake());
    ASSERT_TRUE(WaitForEvents(2));
    for (int i = 0; i < 3; ++i) {
        TestWebSocketClient excess(server->Port());
        excess.Send(UpgradeRequest());  // may already meet a closed socket
        EXPECT_EQ(excess.ReadUntil("\r\n\r\n"), "") << i;
        EXPECT_TRUE(excess.WaitForClose()) << i;
    }
    EXPECT_EQ(log.Count("WebSocket server has 2 connections open; refusing a client."), 1u);

    ASSERT_TRUE(first.Send(MakeFrame(8, "")));
    ASSERT_TRUE(WaitForEvents(3));
    TestWebSocketClient next(server->Port());
    EXPECT_TRUE(next.Handshake());
    ASSERT_TRUE(WaitForEvents(4));
    EXPECT_EQ(Count("open "), 3u);
}

TEST_F(WebSocketServerHandshake, StopEndsListeningButOpenConnectionsGoOn) {
    StartServer();
    TestWebSocketClient open(server->Port());
    ASSERT_TRUE(open.Handshake());
    ASSERT_TRUE(WaitForEvents(1));
    const int port = server->Port();
    server->Stop();
    EXPECT_FALSE(server->Listening());
    EXPECT_FALSE(log.Contains("SocketException"));  // a normal stop is no socket error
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
    EXPECT_FALSE(log.Contains("SocketException"));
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
