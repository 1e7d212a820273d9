// The server over real sockets on 127.0.0.1: frames read from clients, delivered on the main
// thread in order, and connections that end.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "tests/src/feed/ServerFixture.h"

namespace sprout::testing {
namespace {

using namespace std::chrono_literals;

class WebSocketServerReading : public ServerFixture {
  protected:
    // A started server and one client past its handshake, whose Open has been delivered.
    void Connect(WebSocketServerOptions options = {}) {
        StartServer(std::move(options));
        client = std::make_unique<TestWebSocketClient>(server->Port());
        ASSERT_TRUE(client->Handshake());
        ASSERT_TRUE(WaitForEvents(1));
        ASSERT_TRUE(seen[0].starts_with("open "));
        id = seen[0].substr(5);
    }
    std::unique_ptr<TestWebSocketClient> client;
    std::string id;
};

std::string Payload(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// Every length form, sent back to back in one write, arrives whole and in order; frames larger
// than the read buffer come between small ones, and texts are reused at other lengths.
TEST_F(WebSocketServerReading, DeliversTextFramesOfEveryLengthFormInOrder) {
    Connect();
    const std::size_t sizes[] = {0, 1, 125, 126, 200, 65535, 65536, 70000, 3, 40000, 5, 0, 17};
    std::string bytes;
    for (std::size_t size : sizes)
        bytes += MakeFrame(1, Payload(size));
    ASSERT_TRUE(client->Send(bytes));
    ASSERT_TRUE(WaitForEvents(1 + std::size(sizes)));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(messages[i].data, Payload(sizes[i])) << sizes[i];
        EXPECT_EQ(messages[i].connection->Id(), id);
    }
    EXPECT_NE(messages[0].id, messages[1].id);
}

TEST_F(WebSocketServerReading, UnmaskedTextIsEmptyAndOtherFramesAreSkipped) {
    Connect();
    std::string bytes = MakeFrame(1, "not masked", false);
    bytes += MakeFrame(1, "first part", true, false);  // fragments are not assembled
    bytes += MakeFrame(0, "second part");
    bytes += MakeFrame(2, "binary");
    bytes += MakeFrame(9, "ping");
    bytes += MakeFrame(10, "pong");
    bytes += MakeFrame(1, "last");
    ASSERT_TRUE(client->Send(bytes));
    ASSERT_TRUE(WaitForEvents(3));
    loop.Steps(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"open " + id, "message ", "message last"}));
    EXPECT_EQ(log.Count("Framentation encoutered."), 1u);
}

TEST_F(WebSocketServerReading, ACloseFrameEndsTheConnectionWithoutAReply) {
    Connect();
    ASSERT_TRUE(client->Send(MakeFrame(1, "bye") + MakeFrame(8, "") + MakeFrame(1, "unread")));
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(seen, (std::vector<std::string>{"open " + id, "message bye", "close " + id}));
    EXPECT_EQ(client->ReadUntil("\x88"), "");  // closed, and no close frame came back
    EXPECT_TRUE(log.Contains("Client closed the connection."));
}

TEST_F(WebSocketServerReading, APeerThatVanishesIsClosed) {
    Connect();
    ASSERT_TRUE(client->Send(MakeFrame(1, "half") + MakeFrame(1, "cut off").substr(0, 4)));
    client->Drop();
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(seen, (std::vector<std::string>{"open " + id, "message half", "close " + id}));
}

TEST_F(WebSocketServerReading, AFrameOverTheLimitClosesTheConnection) {
    struct Case {
        const char* name;
        std::string frame;
        const char* line;
    };
    std::string huge64 = MakeFrame(1, "x");
    huge64[1] = static_cast<char>(0x80 | 127);
    // 2^32 + 1: as a 32-bit int this would read as a 1-byte frame.
    huge64.insert(2, std::string("\x00\x00\x00\x01\x00\x00\x00\x01", 8));
    const Case cases[] = {
        {"one byte over", MakeFrame(1, Payload(1001)),
         "WebSocket frame of 1001 bytes is larger than the limit of 1000 bytes"},
        {"64-bit length", huge64,
         "WebSocket frame of 4294967297 bytes is larger than the limit of 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        log.Clear();
        WebSocketServerOptions options;
        options.maxFrameLength = 1000;
        Connect(options);
        ASSERT_TRUE(client->Send(MakeFrame(1, Payload(1000)) + c.frame));
        EXPECT_TRUE(client->WaitForClose());
        ASSERT_TRUE(WaitForEvents(3));
        EXPECT_EQ(seen[1], "message " + Payload(1000));
        EXPECT_EQ(seen[2], "close " + id);
        EXPECT_TRUE(log.Contains(c.line));
    }
}

// With no extension negotiated, a frame with a reserved bit set fails the connection (RFC 6455
// 5.2): nothing of it or after it is delivered, and its Close is queued as for any ending.
TEST_F(WebSocketServerReading, AFrameWithAReservedBitFailsTheConnection) {
    struct Case {
        const char* name;
        char bit;
    };
    const Case cases[] = {{"RSV1", 0x40}, {"RSV2", 0x20}, {"RSV3", 0x10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        log.Clear();
        Connect();
        std::string reserved = MakeFrame(1, "compressed?");
        reserved[0] = static_cast<char>(reserved[0] | c.bit);
        ASSERT_TRUE(client->Send(MakeFrame(1, "before") + reserved + MakeFrame(1, "after")));
        EXPECT_TRUE(client->WaitForClose());
        ASSERT_TRUE(WaitForEvents(3));
        loop.Steps(3);
        EXPECT_EQ(seen, (std::vector<std::string>{"open " + id, "message before", "close " + id}));
        EXPECT_TRUE(log.Contains("reserved bits")) << c.name;
    }
}

// 600 KB of fragments (100,000 frames) write the warning three times and then one count, not a
// line per frame.
TEST_F(WebSocketServerReading, RepeatedFragmentWarningsAreCountedNotEachWritten) {
    constexpr std::size_t kFragments = 100000;
    Connect();
    const std::string fragment = MakeFrame(1, "", true, false);
    std::string bytes;
    bytes.reserve(fragment.size() * kFragments);
    for (std::size_t i = 0; i < kFragments; ++i)
        bytes += fragment;
    ASSERT_EQ(bytes.size(), 600000u);
    ASSERT_TRUE(client->Send(bytes + MakeFrame(1, "end") + MakeFrame(8, "")));
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(seen, (std::vector<std::string>{"open " + id, "message end", "close " + id}));

    std::size_t written = 0, counted = 0, lines = 0;
    for (const auto& line : log.Lines()) {
        if (!line.text.starts_with("Framentation encoutered."))
            continue;
        ++lines;
        if (line.text == "Framentation encoutered.") {
            ++written;
        } else if (std::size_t more = 0;
                   std::sscanf(line.text.c_str(), "Framentation encoutered. (%zu more", &more) ==
                   1) {
            counted += more;
        } else {
            ADD_FAILURE() << line.text;
        }
    }
    std::printf("[ figure   ] %zu fragmented frames: %zu log lines\n", kFragments, lines);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(written + counted, kFragments);
    EXPECT_LE(lines, 5u);
}

TEST_F(WebSocketServerReading, AListenerThatThrowsIsLoggedAndTheOtherEventsStillGoOut) {
    Connect();
    server->onMessage.Add([](const WebSocketMessage& m) {
        if (m.data == "bad")
            throw std::runtime_error("listener fault");
    });
    ASSERT_TRUE(client->Send(MakeFrame(1, "bad") + MakeFrame(1, "good")));
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(seen[2], "message good");
    EXPECT_TRUE(log.Contains("WebSocket listener failed: listener fault"));
}

// 32 clients at once, each with its own stream of messages: all arrive, each stream in order.
TEST_F(WebSocketServerReading, ServesManyClientsAtOnce) {
    constexpr int kClients = 32, kMessages = 50;
    StartServer();
    std::vector<std::thread> senders;
    for (int c = 0; c < kClients; ++c) {
        senders.emplace_back([c, port = server->Port()] {
            TestWebSocketClient client(port);
            if (!client.Handshake())
                return;
            for (int m = 0; m < kMessages; ++m)
                client.Send(MakeFrame(1, std::to_string(c) + ":" + std::to_string(m)));
            client.Send(MakeFrame(8, ""));
            client.WaitForClose();
        });
    }
    const bool all = WaitForEvents(kClients * (kMessages + 2));
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(all) << seen.size();
    EXPECT_EQ(Count("open "), std::size_t{kClients});
    EXPECT_EQ(Count("close "), std::size_t{kClients});
    std::map<std::string, int> next;  // client → its next message number
    for (const auto& m : messages) {
        const auto colon = m.data.find(':');
        const std::string sender = m.data.substr(0, colon);
        EXPECT_EQ(std::stoi(m.data.substr(colon + 1)), next[sender]++) << m.data;
    }
    EXPECT_EQ(next.size(), std::size_t{kClients});
}

// With a queue of 8 events and a main thread that does not deliver for a while, the reader holds
// back and the client's writes back up in TCP; then everything arrives, in order.
TEST_F(WebSocketServerReading, AFullQueueHoldsTheReaderBackWithoutLosingMessages) {
    constexpr int kMessages = 5000;
    WebSocketServerOptions options;
    options.maxQueuedEvents = 8;
    Connect(options);
    std::thread sender([this] {
        for (int m = 0; m < kMessages; ++m)
            client->Send(MakeFrame(1, std::to_string(m) + std::string(1000, '.')));
    });
    std::this_thread::sleep_for(200ms);  // the queue fills while nothing is delivered
    const bool all = WaitForEvents(1 + kMessages);
    sender.join();
    ASSERT_TRUE(all) << seen.size();
    for (int m = 0; m < kMessages; ++m)
        ASSERT_EQ(messages[static_cast<std::size_t>(m)].data,
                  std::to_string(m) + std::string(1000, '.'));
}

// The hooks a derived server overrides run after the listeners of the same event.
class RecordingServer : public WebSocketServer {
  public:
    explicit RecordingServer(std::vector<std::string>& order) : order_(order) {}

  protected:
    void OnOpen(const std::shared_ptr<WebSocketConnection>&) override {
        order_.push_back("OnOpen");
    }
    void OnMessage(const WebSocketMessage& m) override { order_.push_back("OnMessage " + m.data); }
    void OnClose(const std::shared_ptr<WebSocketConnection>&) override {
        order_.push_back("OnClose");
    }

  private:
    std::vector<std::string>& order_;
};

TEST(WebSocketServerHooks, RunAfterTheListeners) {
    engine::log::ScopedLogCapture log;
    engine::TestLoop loop;
    std::vector<std::string> order;
    RecordingServer server(order);
    server.onOpen.Add([&](const auto&) { order.push_back("onOpen"); });
    server.onMessage.Add(
        [&](const WebSocketMessage& m) { order.push_back("onMessage " + m.data); });
    server.onClose.Add([&](const auto&) { order.push_back("onClose"); });
    ASSERT_TRUE(server.Start());
    server.DeliverEveryFrame(loop.loop);
    TestWebSocketClient client(server.Port());
    ASSERT_TRUE(client.Handshake());
    ASSERT_TRUE(client.Send(MakeFrame(1, "hi") + MakeFrame(8, "")));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (order.size() < 6 && std::chrono::steady_clock::now() < deadline) {
        loop.Step();
        std::this_thread::sleep_for(200us);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"onOpen", "OnOpen", "onMessage hi", "OnMessage hi",
                                               "onClose", "OnClose"}));
}

}  // namespace
}  // namespace sprout::testing
