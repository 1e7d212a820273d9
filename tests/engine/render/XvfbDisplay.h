// A private X server (Xvfb) for the tests that need a real window. It picks a free display
// itself (-displayfd) and is stopped again when this goes. When Xvfb is not installed or does not
// start, Ok() is false and Reason() says why, so the test can skip.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

extern char** environ;

namespace engine::render::test {

class XvfbDisplay {
  public:
    XvfbDisplay() {
        const std::string program = Find("Xvfb");
        if (program.empty()) {
            reason_ = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            reason_ = "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write end goes to the server as fd 3, without close-on-exec.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {program.c_str(), "-displayfd", "3",   "-screen",  "0",
                              "1280x720x24",   "-nolisten",  "tcp", "-noreset", nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (pid_ <= 0) {
            close(fds[0]);
            reason_ = "Xvfb did not start";
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            reason_ = "Xvfb gave no display number";
            return;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~XvfbDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ok() const { return !name_.empty(); }
    const std::string& Reason() const { return reason_; }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }

  private:
    static std::string Find(std::string_view program) {
        const char* path = std::getenv("PATH");
        std::string_view rest = path ? path : "/usr/bin:/bin";
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::filesystem::path candidate =
                std::filesystem::path(rest.substr(0, colon)) / program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
            rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
        }
        return {};
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string reason_;
};

}  // namespace engine::render::test
