// What the three benchmark servers share: their command line, the main-thread loop that drains
// their delivery until every expected client has closed (or a time limit passes), and the one
// report line the run script reads:
//   server=NAME clients=N messages=M bytes=B seconds=S rate=R peak_rss_kb=K cpu_s=C
// `seconds` runs from the first delivery pass that brought a message to the last one, so the rate
// is what the main-thread listener took in while clients were sending.
#pragma once

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace wsbench {

struct ServerOptions {
    int port = 0;     // 0: any free port; the bound one is printed as "port N"
    int clients = 1;  // closes to wait for before reporting
    double timeoutSeconds = 60;
    int queueCapacity = 4096;  // events the hand-over to the main thread holds (Sprout's default)
};

inline std::optional<ServerOptions> ParseServerOptions(int argc, char** argv) {
    ServerOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        double number = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc())
            return std::nullopt;
        if (name == "--port")
            options.port = static_cast<int>(number);
        else if (name == "--clients")
            options.clients = static_cast<int>(number);
        else if (name == "--timeout")
            options.timeoutSeconds = number;
        else if (name == "--queue")
            options.queueCapacity = static_cast<int>(number);
        else
            return std::nullopt;
    }
    if (argc % 2 == 0 || options.clients < 1 || options.timeoutSeconds <= 0 ||
        options.queueCapacity < 1)
        return std::nullopt;
    return options;
}

// Counts what the main-thread listener receives.
struct Tally {
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    int opens = 0;
    int closes = 0;
    void Message(std::size_t size) {
        ++messages;
        bytes += size;
    }
};

inline long PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline void AnnouncePort(int port) {
    std::printf("port %d\n", port);
    std::fflush(stdout);
}

// Runs `pass` (one delivery pass on this thread: a frame) in a tight loop until `options.clients`
// closes have been delivered or the time limit passes; yields the core when a pass brought
// nothing. Then prints the report line. Returns the process's exit status.
template <class Pass>
int RunMainLoop(const char* name, const ServerOptions& options, Tally& tally, Pass&& pass) {
    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(options.timeoutSeconds));
    std::optional<Clock::time_point> first;
    Clock::time_point last{};
    while (tally.closes < options.clients) {
        const auto start = Clock::now();
        if (start > limit)
            break;
        const auto before = tally.messages;
        pass();
        if (tally.messages == before) {
            std::this_thread::yield();
            continue;
        }
        if (!first)
            first = start;
        last = Clock::now();
    }
    const double seconds = first ? std::chrono::duration<double>(last - *first).count() : 0;
    const bool complete = tally.closes >= options.clients;
    std::printf(
        "server=%s clients=%d messages=%llu bytes=%llu seconds=%.3f rate=%.0f peak_rss_kb=%ld "
        "cpu_s=%.2f%s\n",
        name, options.clients, static_cast<unsigned long long>(tally.messages),
        static_cast<unsigned long long>(tally.bytes), seconds,
        seconds > 0 ? static_cast<double>(tally.messages) / seconds : 0.0, PeakRssKb(),
        CpuSeconds(), complete ? "" : " incomplete=1");
    std::fflush(stdout);
    return complete ? 0 : 1;
}

}  // namespace wsbench
