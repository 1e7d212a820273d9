// The websocketpp peer: its Asio transport on one I/O thread (the library's usual set-up), every
// text message handed to the main thread through a PeerQueue. Logging is off.
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include "bench/ws/PeerQueue.h"
#include "bench/ws/ServerMain.h"

namespace {

using Server = websocketpp::server<websocketpp::config::asio>;

// The handlers run on the io thread, inside server.run(), and reach only the queue; the tally and
// the batch are used by the calling thread alone. The handlers capture this frame by reference,
// which is why the io thread is joined before the return.
int Run(const wsbench::ServerOptions& options) {
    wsbench::PeerQueue queue(static_cast<std::size_t>(options.queueCapacity));
    Server server;
    server.clear_access_channels(websocketpp::log::alevel::all);
    server.clear_error_channels(websocketpp::log::elevel::all);
    server.init_asio();
    // 1024 * 1024 is 1,048,576 bytes. The endpoint gives this limit to connections as it creates
    // them, so it is set before any is accepted.
    server.set_max_message_size(1024 * 1024);
    server.set_open_handler([&](websocketpp::connection_hdl) {
        queue.Push({wsbench::PeerEvent::Type::Open, {}});
    });
    server.set_close_handler([&](websocketpp::connection_hdl) {
        queue.Push({wsbench::PeerEvent::Type::Close, {}});
    });
    server.set_message_handler([&](websocketpp::connection_hdl, Server::message_ptr message) {
        // Binary messages are dropped here and so never reach the tally.
        if (message->get_opcode() == websocketpp::frame::opcode::text)
            queue.Push({wsbench::PeerEvent::Type::Message, std::move(message->get_raw_payload())});
    });
    server.listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                 static_cast<unsigned short>(options.port)));
    server.start_accept();
    boost::system::error_code error;
    // Asked back from the socket rather than taken from the options: with port 0 the system picks
    // a free port, and clients need the real number.
    const auto endpoint = server.get_local_endpoint(error);
    if (error)
        throw std::runtime_error("no local endpoint: " + error.message());
    // Accepting has already begun, so run() finds pending work and does not return at once.
    std::thread io([&] { server.run(); });
    wsbench::AnnouncePort(endpoint.port());

    wsbench::Tally tally;
    std::vector<wsbench::PeerEvent> batch;
    const int status = wsbench::RunMainLoop("websocketpp", options, tally, [&] {
        queue.Drain(batch);
        for (const auto& event : batch) {
            switch (event.type) {
                case wsbench::PeerEvent::Type::Open:
                    ++tally.opens;
                    break;
                case wsbench::PeerEvent::Type::Message:
                    tally.Message(event.data.size());
                    break;
                case wsbench::PeerEvent::Type::Close:
                    ++tally.closes;
                    break;
            }
        }
    });
    websocketpp::lib::error_code stopError;
    server.stop_listening(stopError);
    // Makes run() return even with connections still open; without it join() would wait for them.
    server.stop();
    io.join();
    return status;
}

}  // namespace

// Returns 2 for bad arguments and 1 for an exception from Run; otherwise the main loop's own
// status is passed on.
int main(int argc, char** argv) {
    const auto options = wsbench::ParseServerOptions(argc, argv);
    if (!options) {
        std::fputs(
            "usage: ws_server_websocketpp [--port P] [--clients N] [--timeout S] [--queue "
            "EVENTS]\n",
            stderr);
        return 2;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ws_server_websocketpp: %s\n", e.what());
        return 1;
    }
}
