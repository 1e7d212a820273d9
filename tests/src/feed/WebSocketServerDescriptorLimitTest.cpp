// The server under a limit of 64 descriptors: once its sockets reach it, accept() fails with
// EMFILE. The limit is per process, so the server runs in a forked child and the clients in the
// test process are not held to it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "src/feed/WebSocketServer.h"
#include "tests/src/feed/TestWebSocketClient.h"

namespace sprout::testing {
namespace {

using namespace std::chrono_literals;

constexpr rlim_t kDescriptorLimit = 64;

// What the child saw, sent back to the test when it ends.
struct ChildReport {
    int exhausted = 0;  // log lines naming EMFILE
    int fatal = 0;      // errors naming a SocketException: the listener ended
};

bool ReadWithin(int fd, void* out, std::size_t size, std::chrono::milliseconds timeout) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    return ::read(fd, out, size) == static_cast<ssize_t>(size);
}

// The child: a server under the limit, delivering events until the test closes `stop` (or 60 s
// pass), then its report on `report`. Only plain writes and _exit: no test framework here.
[[noreturn]] void RunLimitedServer(int report, int stop) {
    const rlimit limit{kDescriptorLimit, kDescriptorLimit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        ::_exit(2);
    int exitCode = 0;
    {
        engine::log::ScopedLogCapture log;
        WebSocketServerOptions options;
        options.maxConnections = 1000;  // the descriptors, not the cap, run out
        WebSocketServer server(options);
        if (!server.Start())
            ::_exit(3);
        const int port = server.Port();
        if (::write(report, &port, sizeof port) != sizeof port)
            ::_exit(4);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        pollfd wait{stop, POLLIN, 0};
        while (::poll(&wait, 1, 1) == 0 && std::chrono::steady_clock::now() < deadline)
            server.Deliver();
        server.Stop();
        ChildReport seen;
        for (const auto& line : log.Lines()) {
            seen.exhausted += line.text.find("Too many open files") != std::string::npos;
            seen.fatal +=
                line.level == engine::log::Level::Error && line.text.starts_with("SocketException");
        }
        if (::write(report, &seen, sizeof seen) != sizeof seen)
            exitCode = 5;
    }
    ::_exit(exitCode);
}

// More clients than descriptors: the server refuses none for good. After they have gone, a new
// client gets its handshake, and running out was logged without ending the listener.
TEST(WebSocketServerDescriptorLimit, KeepsListeningAfterRunningOutOfDescriptors) {
    int toTest[2], toChild[2];
    ASSERT_EQ(::pipe2(toTest, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toTest[0]);
        ::close(toChild[1]);
        RunLimitedServer(toTest[1], toChild[0]);
    }
    ::close(toTest[1]);
    ::close(toChild[0]);
    struct Reaper {  // the child never outlives the test, whatever fails
        pid_t pid;
        int stop;
        ~Reaper() {
            if (stop >= 0)
                ::close(stop);
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child, toChild[1]};

    int port = 0;
    ASSERT_TRUE(ReadWithin(toTest[0], &port, sizeof port, 10s));
    constexpr int kClients = 2 * static_cast<int>(kDescriptorLimit);
    std::vector<std::unique_ptr<TestWebSocketClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TestWebSocketClient>(port));
        ASSERT_TRUE(clients.back()->Connected());
    }
    // Requests only once all have connected: the server answers handshakes, makes connections and
    // starts readers with its table already full.
    for (auto& client : clients)
        ASSERT_TRUE(client->Send(UpgradeRequest()));
    int accepted = 0;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    for (auto& client : clients) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        accepted += client->ReadUntil("\r\n\r\n", std::max(left, 1ms)).starts_with("HTTP/1.1 101");
    }
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, kClients);
    clients.clear();

    TestWebSocketClient late(port);
    ASSERT_TRUE(late.Send(UpgradeRequest()));
    EXPECT_TRUE(late.ReadUntil("\r\n\r\n", 10s).starts_with("HTTP/1.1 101"));

    ::close(std::exchange(reaper.stop, -1));
    ChildReport report;
    ASSERT_TRUE(ReadWithin(toTest[0], &report, sizeof report, 10s));
    ::close(toTest[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(std::exchange(reaper.pid, 0), &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GE(report.exhausted, 1);
    EXPECT_LE(report.exhausted, 3);  // written once, then only counted
    EXPECT_EQ(report.fatal, 0);
}

}  // namespace
}  // namespace sprout::testing
