// A started server on 127.0.0.1 with an ephemeral port, delivering on a TestLoop, and the events
// its listeners saw in order ("open <id>", "message <text>", "close <id>").
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "src/feed/WebSocketServer.h"
#include "tests/src/feed/TestWebSocketClient.h"

namespace sprout::testing {

class ServerFixture : public ::testing::Test {
  protected:
    void StartServer(WebSocketServerOptions options = {}) {
        server = std::make_unique<WebSocketServer>(std::move(options));
        server->onOpen.Add([this](const auto& c) { seen.push_back("open " + c->Id()); });
        server->onMessage.Add([this](const WebSocketMessage& m) {
            seen.push_back("message " + m.data);
            messages.push_back(m);
        });
        server->onClose.Add([this](const auto& c) { seen.push_back("close " + c->Id()); });
        ASSERT_TRUE(server->Start());
        server->DeliverEveryFrame(loop.loop);
    }

    // Steps the loop until `done()`, for at most ten seconds of wall time.
    template <class Pred>
    bool WaitFor(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    bool WaitForEvents(std::size_t count) {
        return WaitFor([&] { return seen.size() >= count; });
    }
    std::size_t Count(std::string_view prefix) const {
        std::size_t n = 0;
        for (const auto& s : seen)
            n += s.starts_with(prefix);
        return n;
    }

    engine::log::ScopedLogCapture log;
    engine::TestLoop loop;
    std::unique_ptr<WebSocketServer> server;
    std::vector<std::string> seen;
    std::vector<WebSocketMessage> messages;
};

}  // namespace sprout::testing
