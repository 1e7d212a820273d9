// A writer process killed with SIGKILL must leave a store that opens and holds every flush the
// writer finished, each flush whole. The writer is a forked child that reports each completed
// flush through a pipe.
#include "engine/store/SqliteStore.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace engine {
namespace {

using sprout::testing::TempFolder;
namespace fs = std::filesystem;

// A forked child running `body`, which may send ints to the parent. The child never returns into
// the test framework: it ends with _exit, or is killed.
class ChildProcess {
  public:
    using Report = std::function<void(int)>;

    explicit ChildProcess(const std::function<void(const Report&)>& body) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            close(fds[0]);
            int status = 0;
            try {
                body([fd = fds[1]](int value) {
                    if (write(fd, &value, sizeof value) != sizeof value)
                        _exit(3);
                });
            } catch (...) {
                status = 2;
            }
            _exit(status);
        }
        close(fds[1]);
        readEnd_ = fds[0];
    }

    ~ChildProcess() {
        Kill();
        close(readEnd_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next report, or nullopt when the child has ended or has been silent for `timeout`.
    std::optional<int> Next(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        pollfd fd{readEnd_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        int value = 0;
        if (read(readEnd_, &value, sizeof value) != sizeof value)
            return std::nullopt;
        return value;
    }

    void Kill() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
    int readEnd_ = -1;
};

constexpr int kKeysPerFlush = 10;

std::string Key(int i) {
    return "key-" + std::to_string(i);
}
std::string Text(int sequence) {
    return "flush " + std::to_string(sequence) + std::string(2000, '.');
}

// Writes flush after flush, each one setting every key to its sequence number, then reports it.
void WriteForever(const fs::path& path, const ChildProcess::Report& report) {
    auto store = SqliteStore::Open(path);
    for (int sequence = store->GetInt("sequence") + 1;; ++sequence) {
        for (int i = 0; i < kKeysPerFlush; ++i)
            store->SetInt(Key(i), sequence);
        store->SetString("text", Text(sequence));
        store->DeleteKey("odd");
        if (sequence % 2 == 1)
            store->SetInt("odd", sequence);
        store->SetInt("sequence", sequence);
        if (!store->Flush())
            _exit(4);
        report(sequence);
    }
}

class SqliteStoreCrashTest : public ::testing::Test {
  protected:
    TempFolder dir_;
    fs::path path_ = dir_.Path() / "prefs.db";
};

TEST_F(SqliteStoreCrashTest, UnflushedWritesAreLostWhenTheProcessDies) {
    ChildProcess child([&](const ChildProcess::Report& report) {
        auto store = SqliteStore::Open(path_);
        store->SetInt("flushed", 1);
        store->SetString("name", "小明");
        if (!store->Flush())
            _exit(4);
        store->SetInt("flushed", 99);
        store->SetInt("unflushed", 2);
        store->DeleteKey("name");
        report(1);
        pause();
    });
    ASSERT_EQ(child.Next(), 1);
    child.Kill();

    auto store = SqliteStore::Open(path_);
    EXPECT_EQ(store->GetInt("flushed"), 1);
    EXPECT_EQ(store->GetString("name"), "小明");
    EXPECT_FALSE(store->HasKey("unflushed"));
}

TEST_F(SqliteStoreCrashTest, KilledWriterLosesNoCompletedFlush) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);

    int lastSequence = 0;
    for (int round = 0; round < 6 && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int reported = lastSequence;
        {
            ChildProcess child(
                [&](const ChildProcess::Report& report) { WriteForever(path_, report); });
            const int flushesBeforeKill = std::uniform_int_distribution<int>(2, 100)(random);
            for (int i = 0; i < flushesBeforeKill; ++i) {
                auto next = child.Next();
                ASSERT_TRUE(next) << "writer stopped after flush " << reported;
                ASSERT_EQ(*next, reported + 1);
                reported = *next;
            }
            // Land the kill anywhere inside a flush cycle, not just after a report.
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
            child.Kill();
            // Reports written before the kill are still in the pipe.
            while (auto next = child.Next(std::chrono::milliseconds(0)))
                reported = *next;
        }

        auto store = SqliteStore::Open(path_);
        const int sequence = store->GetInt("sequence", -1);
        // The flush in flight at the kill may have committed before it could be reported.
        EXPECT_GE(sequence, reported);
        EXPECT_LE(sequence, reported + 1);
        for (int i = 0; i < kKeysPerFlush; ++i) {
            EXPECT_EQ(store->GetInt(Key(i)), sequence) << i;
        }
        EXPECT_EQ(store->GetString("text"), Text(sequence));
        EXPECT_EQ(store->HasKey("odd"), sequence % 2 == 1);
        if (sequence % 2 == 1) {
            EXPECT_EQ(store->GetInt("odd"), sequence);
        }
        lastSequence = sequence;
        if (HasFailure())
            return;
    }
    EXPECT_GT(lastSequence, 0);
}

}  // namespace
}  // namespace engine
