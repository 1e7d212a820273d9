// ws_load_generator: N clients on 127.0.0.1 sending masked text frames to a benchmark server.
//   --mode flood: each client sends frames of --bytes bytes as fast as it can;
//   --mode pose:  each client sends one 33-keypoint pose message --rate times a second.
// Frames are built once per client (16 of them, each under its own masking key) and sent over and
// over. Every client stops after --seconds or --max-messages, whichever comes first, then closes.
// The clients connect first and start together.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/ws/BenchPose.h"
#include "tools/wsclient/WebSocketClient.h"
#include "tools/wsclient/WebSocketFrame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures sending from one thread per client: main builds a single payload, starts the threads
// and sums their results once all have ended. Each RunClient connects, prepares its frames, waits
// at a shared latch and then sends by time limit or message count. The payload and options are
// shared read-only, while each thread writes only its own ClientResult, so the latch is the only
// synchronisation besides the final join. This constant is both the number of prepared frames and
// the step in which flood mode counts.
constexpr int kFramesPerBatch = 16;

struct Options {
    // 0 stands for a missing --port, which ParseOptions rejects.
    std::uint16_t port = 0;
    int clients = 1;
    bool flood = true;
    std::size_t bytes = 4096;
    double rate = 30;
    double seconds = 5;
    std::uint64_t maxMessages = 100'000'000;  // per client
};

// Reads name and value pairs. The program name makes argc odd when every name has its value, so
// "--port 9000 --clients" (argc 4) is refused by the parity check after the loop.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        if (name == "--mode") {
            if (value != "flood" && value != "pose")
                return std::nullopt;
            options.flood = value == "flood";
            continue;
        }
        double number = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc() ||
            number <= 0)
            return std::nullopt;
        // Numbers are read as doubles and cut to whole ones for the integer options: --clients 2.9
        // gives 2, and 0.5 gives 0, which the final check refuses. A run is capped at 600 seconds.
        if (name == "--port")
            options.port = static_cast<std::uint16_t>(number);
        else if (name == "--clients")
            options.clients = static_cast<int>(number);
        else if (name == "--bytes")
            options.bytes = static_cast<std::size_t>(number);
        else if (name == "--rate")
            options.rate = number;
        else if (name == "--seconds")
            options.seconds = std::min(number, 600.0);
        else if (name == "--max-messages")
            options.maxMessages = static_cast<std::uint64_t>(number);
        else
            return std::nullopt;
    }
    if (argc % 2 == 0 || options.port == 0 || options.clients < 1 || options.clients > 1024)
        return std::nullopt;
    return options;
}

// Text of `size` printable bytes (valid UTF-8, which a server may check).
std::string FloodPayload(std::size_t size) {
    std::string text(size, ' ');
    // The alphabet repeats: a size of 28 gives a to z, then "ab".
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// One slot per client, written by its thread and read by main after the join. An empty error means
// the client succeeded.
struct ClientResult {
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    std::string error;
};

void RunClient(const Options& options, int index, const std::string& payload, std::latch& ready,
               ClientResult& result) {
    // Optional, because a failed connection must still get as far as the latch.
    std::optional<wsclient::WebSocketClient> client;
    std::vector<std::uint8_t> frames;
    std::vector<std::size_t> frameStarts;
    try {
        client.emplace(wsclient::WebSocketClient::Connect("127.0.0.1", options.port));
        for (int i = 0; i < kFramesPerBatch; ++i) {
            // Offsets into the one byte vector. With the end offset added after the loop there are
            // 17 entries for 16 frames, so frame f runs from entry f to entry f + 1.
            frameStarts.push_back(frames.size());
            wsclient::AppendFrame(frames, wsclient::Opcode::Text, payload,
                                  wsclient::RandomMaskingKey());
        }
        frameStarts.push_back(frames.size());
    } catch (const std::exception& e) {
        // Kept for main to print; an exception leaving the thread function would end the whole
        // process.
        result.error = e.what();
    }
    // Failed clients arrive here too. The latch expects one arrival per client, and a missing one
    // would leave the others waiting forever.
    ready.arrive_and_wait();
    if (!client)
        return;
    try {
        // Taken after the latch, so connecting and building frames do not use up the sending time.
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(options.seconds));
        if (options.flood) {
            // Each pass sends all 16 frames in one call, so the clock and the limit are checked
            // between batches and the count grows in multiples of 16.
            while (Clock::now() < end && result.messages < options.maxMessages) {
                client->SendFrames(frames);
                result.messages += kFramesPerBatch;
            }
        } else {
            // Clients are spread over one period so their messages do not arrive in bursts.
            const double period = 1.0 / options.rate;
            // At 30 messages a second with 4 clients the period is 33.3 ms, and the clients start
            // 0, 8.3, 16.7 and 25 ms into it.
            const double phase = period * index / options.clients;
            for (std::uint64_t k = 0; result.messages < options.maxMessages; ++k) {
                // Due times are counted from the start, not from the last send, so delays do not
                // add up: a late client finds its next due time already past and sends without
                // sleeping. At rate 4 for 5 seconds, a lone client sends k = 0 to 19, since k = 20
                // falls on the end.
                const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(phase + k * period));
                if (due >= end)
                    break;
                std::this_thread::sleep_until(due);
                const std::size_t f = k % kFramesPerBatch;
                client->SendFrames(
                    std::span(frames).subspan(frameStarts[f], frameStarts[f + 1] - frameStarts[f]));
                ++result.messages;
            }
        }
        // Payload bytes only, without frame headers, to match the message sizes the servers add
        // up.
        result.bytes = result.messages * payload.size();
        if (!client->Close())
            result.error = "the server did not end the connection after the close frame";
    } catch (const std::exception& e) {
        result.error = e.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::fputs(
            "usage: ws_load_generator --port P [--clients N] [--mode flood|pose] [--bytes B] "
            "[--rate HZ] [--seconds S] [--max-messages M]\n",
            stderr);
        return 2;
    }
    const std::string payload =
        options->flood ? FloodPayload(options->bytes) : wsbench::BenchPoseMessage();
    // Sized before any thread starts and not resized later, because the threads hold references to
    // its elements.
    std::vector<ClientResult> results(static_cast<std::size_t>(options->clients));
    std::latch ready(options->clients);
    const auto start = Clock::now();
    {
        // The jthreads join when this scope closes, so the clock and the results below are read
        // only after every client has finished.
        std::vector<std::jthread> threads;
        for (int i = 0; i < options->clients; ++i)
            threads.emplace_back(RunClient, std::cref(*options), i, std::cref(payload),
                                 std::ref(ready), std::ref(results[static_cast<std::size_t>(i)]));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    int failed = 0;
    for (const auto& result : results) {
        messages += result.messages;
        bytes += result.bytes;
        if (!result.error.empty()) {
            ++failed;
            std::fprintf(stderr, "ws_load_generator: %s\n", result.error.c_str());
        }
    }
    std::printf("sent=%llu bytes=%llu clients=%d payload=%zu seconds=%.3f failed=%d\n",
                static_cast<unsigned long long>(messages), static_cast<unsigned long long>(bytes),
                options->clients, payload.size(), seconds, failed);
    return failed == 0 ? 0 : 1;
}
