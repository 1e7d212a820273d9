// A child process with its stdin, stdout and stderr on pipes, for tests of the runner binary.
// Every wait is bounded in time; output is collected while waiting, so the child never blocks
// on a full pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sprout::test {

class ChildProcess {
  public:
    // `environment` replaces the test's SPROUT_* variables; the rest of the environment is kept.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment) {
        int in[2], out[2], err[2];
        // A failed pipe leaves pid_ at -1, so Started() is false. O_CLOEXEC keeps the original
        // descriptors out of the child, which gets only the copies made by adddup2 as 0, 1 and 2.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);

        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) {
            // The test's own SPROUT_* entries are dropped by their first seven characters, so
            // "SPROUT_DATA_FOLDER=x" goes and "PATH=..." stays.
            if (std::string_view(*e).substr(0, 7) != "SPROUT_")
                envStrings.emplace_back(*e);
        }
        envStrings.insert(envStrings.end(), environment.begin(), environment.end());
        // The arrays point into argStrings and envStrings, so both must be complete before this
        // and stay unchanged until the spawn returns.
        auto argv = Pointers(argStrings);
        auto envp = Pointers(envStrings);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up the child's ends: while it held a write end of stdout or stderr,
        // reading them would never reach end of file.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
    }

    ~ChildProcess() {
        CloseStdin();
        // A set exitCode_ means the process is already reaped and its pid may belong to another
        // one, so only an unreaped child is killed and waited for.
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            close(stdout_);
        if (stderr_ >= 0)
            close(stderr_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    bool Write(const std::string& text) {
        return stdin_ >= 0 &&
               ::write(stdin_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void CloseStdin() {
        if (stdin_ >= 0)
            close(stdin_);
        stdin_ = -1;
    }
    void Signal(int signal) { kill(pid_, signal); }

    // Collects output until stderr holds `fragment` or the time is up.
    bool WaitForStderr(const std::string& fragment, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        // The search covers everything collected so far, so a fragment that came during an earlier
        // wait counts at once. When both pipes close, the wait ends before the limit.
        while (err_.find(fragment) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline || !Pump(50))
                return err_.find(fragment) != std::string::npos;
        }
        return true;
    }

    // The exit code, or nothing when the child did not exit normally within `limit`.
    std::optional<int> WaitForExit(std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exitCode_ && std::chrono::steady_clock::now() < deadline) {
            bool open = Pump(20);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Output written just before the exit may still be in the pipes. Pump(0) stays
                // true while a pipe is open, even with nothing to read, so the count bounds the
                // loop if another process holds an end.
                for (int i = 0; i < 10000 && Pump(0); ++i) {
                }
                // An end by signal also gives a value: SIGKILL is 9, so the result is 137.
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (!open) {
                // With both pipes closed Pump returns at once; the sleep keeps the loop from
                // spinning until the process can be reaped.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return exitCode_;
    }

    // Only the two waits read the pipes, so these texts hold what has been collected up to the
    // last wait.
    const std::string& Stdout() const { return out_; }
    const std::string& Stderr() const { return err_; }

  private:
    static std::vector<char*> Pointers(std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (auto& s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }

    // Reads what is available within `timeoutMs`; false once both pipes are closed.
    bool Pump(int timeoutMs) {
        pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
        if (stdout_ < 0 && stderr_ < 0)
            return false;
        // poll skips negative descriptors, so one closed pipe does not disturb the other. A
        // timeout or an interrupted poll reads nothing and only reports whether a pipe is open.
        if (poll(fds, 2, timeoutMs) <= 0)
            return stdout_ >= 0 || stderr_ >= 0;
        ReadFrom(fds[0], stdout_, out_);
        ReadFrom(fds[1], stderr_, err_);
        return stdout_ >= 0 || stderr_ >= 0;
    }
    static void ReadFrom(const pollfd& fd, int& handle, std::string& into) {
        // A pipe whose writer is gone may report POLLHUP without POLLIN; it must still be read to
        // see the end of file that closes the handle.
        if (handle < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
            return;
        char buffer[4096];
        ssize_t n = ::read(handle, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
        } else {
            close(handle);
            handle = -1;
        }
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string out_;
    std::string err_;
    std::optional<int> exitCode_;
};

}  // namespace sprout::test
