// posefeed HOST PORT STREAM.jsonl [--rate HZ] [--loop N]
//
// Plays a keypoint stream (one JSON line per frame, src/pose/PossJson.h) into a pose feed server:
// each frame's poses go out as one text message at the stream's own timestamps, or at a fixed
// rate with --rate, N times over with --loop; then a close frame. Meant for loopback and the
// local network: the connection is plain TCP.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/pose/PossJson.h"
#include "tools/posefeed/FeedSchedule.h"
#include "tools/wsclient/WebSocketClient.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// ParseOptions fills this and Run only reads it. On success the port and loops are at least 1 and
// a rate, when present, is above 0, which matters because MakeFeedSchedule divides by it.
struct Options {
    std::string host;
    std::uint16_t port = 0;
    std::string streamPath;
    std::optional<double> rate;  // messages per second; none = the stream's timestamps
    int loops = 1;
};

constexpr std::string_view kUsage =
    "usage: posefeed HOST PORT STREAM.jsonl [--rate HZ] [--loop N]\n";

// Succeeds only when the whole text is one number that fits T: "30x" leaves a character unread and
// 70000 is out of range for a uint16_t, so both give nullopt. Leading blanks are not skipped
// either.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    std::vector<std::string_view> positional;
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option in last place has no value, so it falls through to the "--" branch and is
        // refused instead of reading the null argv[argc].
        const bool hasValue = i + 1 < argc;
        if (arg == "--rate" && hasValue) {
            options.rate = ParseNumber<double>(argv[++i]);
            // Written as !(rate > 0) rather than rate <= 0 so that NaN, which from_chars can
            // parse, is refused too.
            if (!options.rate || !(*options.rate > 0))
                return std::nullopt;
        } else if (arg == "--loop" && hasValue) {
            const auto loops = ParseNumber<int>(argv[++i]);
            if (!loops || *loops < 1)
                return std::nullopt;
            options.loops = *loops;
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3)
        return std::nullopt;
    const auto port = ParseNumber<std::uint16_t>(positional[1]);
    if (!port || *port == 0)
        return std::nullopt;
    options.host = positional[0];
    options.port = *port;
    options.streamPath = positional[2];
    return options;
}

int Run(const Options& options) {
    std::ifstream in(options.streamPath);
    if (!in) {
        std::fprintf(stderr, "posefeed: cannot open %s\n", options.streamPath.c_str());
        return 1;
    }
    const auto frames = sprout::ReadPossStream(in);
    // MakeFeedSchedule calls front() and back() on the frames, so an empty stream has to stop
    // here.
    if (frames.empty()) {
        std::fprintf(stderr, "posefeed: %s holds no frames\n", options.streamPath.c_str());
        return 1;
    }
    // The texts are built before connecting, so this work takes no time from the schedule and
    // later passes reuse them.
    std::vector<std::string> messages;
    messages.reserve(frames.size());
    for (const auto& frame : frames)
        messages.push_back(sprout::WritePossArray(frame.poss));
    const auto schedule = posefeed::MakeFeedSchedule(frames, options.rate);

    auto client = wsclient::WebSocketClient::Connect(options.host, options.port);
    const auto start = Clock::now();
    std::size_t sent = 0;
    std::size_t bytes = 0;
    // Due times all count from the one start, so a slow send does not shift the later ones:
    // sleep_until returns at once for a time already past, and the feed catches up. With --rate 10
    // and 5 frames the period is 0.5 s, so frame 2 of pass 1 is due at 0.5 + 0.2 = 0.7 s.
    for (int loop = 0; loop < options.loops; ++loop) {
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const double due = schedule.Due(loop, i);
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(Seconds(due)));
            client.SendText(messages[i]);
            ++sent;
            bytes += messages[i].size();
        }
    }
    // Taken before Close, whose wait for the server would otherwise lower the reported rate.
    const double elapsed = Seconds(Clock::now() - start).count();
    const bool closed = client.Close();
    std::printf("posefeed: sent %zu messages (%zu bytes) to %s:%u in %.2f s (%.1f/s), %s\n", sent,
                bytes, options.host.c_str(), options.port, elapsed,
                elapsed > 0 ? static_cast<double>(sent) / elapsed : 0.0,
                closed ? "closed" : "the server did not end the connection in time");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        // fputs needs a terminated string, and data() gives one because kUsage views a whole
        // literal.
        std::fputs(kUsage.data(), stderr);
        return 2;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "posefeed: %s\n", e.what());
        return 1;
    }
}
