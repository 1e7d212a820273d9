// Sprout's own feed server as the module runs it: a WebSocketServer whose delivery runs once per
// frame of an engine::FrameLoop (DeliverEveryFrame), the loop ticked as fast as it goes.
#include <cstdio>
#include <exception>

#include "bench/ws/ServerMain.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameLoop.h"
#include "src/feed/WebSocketServer.h"

namespace {

// Feeds the module's WebSocketServer into the shared benchmark loop. The handlers only update the
// tally; each pass of RunMainLoop ticks the frame loop once, which delivers the queued events to
// them, and RunMainLoop then reads the tally to see whether to go on.
int Run(const wsbench::ServerOptions& options) {
    engine::SteadyClock clock;
    engine::FrameLoop loop(clock, 1);
    sprout::WebSocketServerOptions serverOptions;
    serverOptions.address = "127.0.0.1";
    serverOptions.port = options.port;
    serverOptions.maxQueuedEvents = static_cast<std::size_t>(options.queueCapacity);
    sprout::WebSocketServer server(serverOptions);
    wsbench::Tally tally;
    // The handlers are added before Start, so no early event can miss them.
    server.onOpen.Add([&](const auto&) { ++tally.opens; });
    server.onMessage.Add(
        [&](const sprout::WebSocketMessage& message) { tally.Message(message.data.size()); });
    server.onClose.Add([&](const auto&) { ++tally.closes; });
    if (!server.Start())
        return 1;
    server.DeliverEveryFrame(loop);
    // Announced after Start, when the server has bound its port; with --port 0 the number is not
    // known earlier.
    wsbench::AnnouncePort(server.Port());
    const int status = wsbench::RunMainLoop("sprout", options, tally, [&] { loop.Tick(); });
    // The tally is declared after the server and so destroyed before it; stopping here happens
    // while the handlers' references to it still hold.
    server.Stop();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = wsbench::ParseServerOptions(argc, argv);
    if (!options) {
        std::fputs(
            "usage: ws_server_sprout [--port P] [--clients N] [--timeout S] [--queue EVENTS]\n",
            stderr);
        return 2;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ws_server_sprout: %s\n", e.what());
        return 1;
    }
}
