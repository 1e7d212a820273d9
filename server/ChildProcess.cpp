/*
 * Starts a program with pipes as its stdin, stdout and stderr, and serves all three from one poll
 * loop in the calling thread. Feeding and draining together matters: a child blocked on a full
 * stdout pipe stops reading its input, and two one-way steps would then wait for one another. The
 * loop ends when both output pipes are closed, at the deadline or at the output cap; after that an
 * overrunning child is killed and the exit status is collected.
 */
#include "server/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace sprout::server {

namespace {

constexpr std::size_t kMaxErrorBytes = 4096;

struct Pipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int fds[2];
        // O_CLOEXEC keeps these ends out of children that other threads start meanwhile; a stray
        // copy of a write end would hold back end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

void Close(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, std::string_view input,
                     std::chrono::milliseconds limit, std::size_t maxOutputBytes) {
    ChildResult result;
    if (argv.empty())
        return result;
    // A child that exits before reading all its input must give EPIPE, not end this process.
    static std::once_flag ignorePipeSignal;
    std::call_once(ignorePipeSignal, [] { ::signal(SIGPIPE, SIG_IGN); });
    Pipe in, out, err;
    if (!in.Open() || !out.Open() || !err.Open()) {
        Close(in.read), Close(in.write), Close(out.read), Close(out.write), Close(err.read),
            Close(err.write);
        result.errors = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the child keeps 0, 1 and 2 while the original
    // ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. With out.write or err.write still open here, the reads
    // below would never see end of file.
    Close(in.read);
    Close(out.write);
    Close(err.write);
    if (spawned != 0) {
        Close(in.write), Close(out.read), Close(err.read);
        result.errors = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;
    ::fcntl(in.write, F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    if (input.empty())
        Close(in.write);

    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        // Recomputed on each pass, so a slow trickle of output cannot extend the limit. Less than
        // a millisecond left rounds down to 0 and counts as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fds[3];
        int count = 0;
        auto add = [&](int fd, short events) {
            if (fd >= 0)
                fds[count++] = {fd, events, 0};
        };
        add(out.read, POLLIN);
        add(err.read, POLLIN);
        add(in.write, POLLOUT);
        int ready = ::poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count && ready > 0; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in.write) {
                ssize_t n = ::write(in.write, input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                // Closing stdin is what gives the child end of file. An error such as EPIPE ends
                // the feeding, but its output is still collected.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    Close(in.write);
                continue;
            }
            ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (n <= 0) {
                if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    Close(fds[i].fd == out.read ? out.read : err.read);
                continue;
            }
            if (fds[i].fd == out.read) {
                if (result.output.size() + static_cast<std::size_t>(n) > maxOutputBytes) {
                    result.outputTooLarge = true;
                    Close(out.read);
                    Close(err.read);
                    // This leaves the inner loop; the outer one ends too, because both read ends
                    // are now -1.
                    break;
                }
                result.output.append(buffer, static_cast<std::size_t>(n));
            } else if (result.errors.size() < kMaxErrorBytes) {
                result.errors.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    Close(in.write);
    Close(out.read);
    Close(err.read);
    if (result.timedOut || result.outputTooLarge)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // One read can pass the cap: 4000 bytes held plus 500 read makes 4500, cut here to 4096. Later
    // stderr is read and dropped, so the child does not block on it.
    if (result.errors.size() > kMaxErrorBytes)
        result.errors.resize(kMaxErrorBytes);
    return result;
}

}  // namespace sprout::server
