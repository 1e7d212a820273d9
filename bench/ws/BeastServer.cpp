// The Boost.Beast peer: blocking synchronous calls, a thread per connection, every text message
// handed to the main thread through a PeerQueue. Receive-only in use (Beast itself answers a
// close frame, as the protocol asks).
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ws/PeerQueue.h"
#include "bench/ws/ServerMain.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// Runs an echo-free WebSocket server whose listener thread starts one Session thread per accepted
// connection. A Session does the handshake, then pushes an Open event, its text messages and a
// Close event into the shared queue. The main thread drains that queue on every pass of
// RunMainLoop and is the only one to touch the tally, which therefore has no lock. At the end the
// listener is stopped and joined first, because it is the thread that adds to the session list.
void Session(tcp::socket socket, wsbench::PeerQueue& queue) {
    websocket::stream<tcp::socket> ws(std::move(socket));
    beast::error_code error;
    ws.read_message_max(1024 * 1024);
    ws.accept(error);
    // A failed handshake pushes neither Open nor Close, so it does not count towards the closes
    // that RunMainLoop waits for.
    if (error)
        return;
    queue.Push({wsbench::PeerEvent::Type::Open, {}});
    beast::flat_buffer buffer;
    for (;;) {
        ws.read(buffer, error);
        // Beast reports an orderly close as an error too, so a closed and a broken connection both
        // reach the Close event below.
        if (error)
            break;
        if (ws.got_text())
            queue.Push(
                {wsbench::PeerEvent::Type::Message, beast::buffers_to_string(buffer.data())});
        // A read appends to the buffer; without this, each message would still carry the ones
        // before it. Binary messages are dropped here unqueued.
        buffer.consume(buffer.size());
    }
    queue.Push({wsbench::PeerEvent::Type::Close, {}});
}

int Run(const wsbench::ServerOptions& options) {
    boost::asio::io_context io;
    tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"),
                                static_cast<unsigned short>(options.port)});
    wsbench::PeerQueue queue(static_cast<std::size_t>(options.queueCapacity));
    std::mutex sessionsMutex;
    std::vector<std::thread> sessions;
    std::thread listener([&] {
        for (;;) {
            tcp::socket socket(io);
            beast::error_code error;
            acceptor.accept(socket, error);
            if (error)
                return;
            std::lock_guard lock(sessionsMutex);
            sessions.emplace_back(Session, std::move(socket), std::ref(queue));
        }
    });
    // The acceptor is already listening, so a client may connect as soon as it reads the port.
    // With --port 0 only local_endpoint knows the real number.
    wsbench::AnnouncePort(acceptor.local_endpoint().port());

    wsbench::Tally tally;
    std::vector<wsbench::PeerEvent> batch;
    const int status = wsbench::RunMainLoop("beast", options, tally, [&] {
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
    // Wakes the blocking accept; sessions have ended with their clients' closes.
    ::shutdown(acceptor.native_handle(), SHUT_RDWR);
    listener.join();
    if (status != 0) {
        // A client that never closed keeps its session blocked in a read: end the process here.
        std::fflush(stdout);
        // _Exit runs no destructors and flushes no stdio. A plain return would destroy joinable
        // threads, which calls std::terminate.
        std::_Exit(status);
    }
    // No lock is needed: the listener, the only other user of the vector, has been joined.
    for (auto& session : sessions)
        session.join();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = wsbench::ParseServerOptions(argc, argv);
    if (!options) {
        std::fputs(
            "usage: ws_server_beast [--port P] [--clients N] [--timeout S] [--queue EVENTS]\n",
            stderr);
        return 2;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ws_server_beast: %s\n", e.what());
        return 1;
    }
}
