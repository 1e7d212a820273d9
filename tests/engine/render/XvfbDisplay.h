// A private X server (Xvfb) for the tests that need a real window. It picks a free display
// itself (-displayfd) and is stopped again when this goes, or when the test process dies. When
// Xvfb is not installed or does not start, Ok() is false and Reason() says why, so the test can
// skip. WindowLeaksIgnored keeps the leak checker of sanitizer builds off the allocations of the
// X, D-Bus and GL libraries that a window makes and never frees.
#pragma once

#include <sys/prctl.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define SPROUT_TEST_LSAN 1
#endif
#endif
#include <string>
#include <string_view>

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
        // Everything the child needs is made before the fork: after it, only exec-safe calls.
        const char* argv[] = {program.c_str(), "-displayfd", "3",   "-screen",  "0",
                              "1280x720x24",   "-nolisten",  "tcp", "-noreset", nullptr};
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (fds[1] == 3)
                fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
            else
                dup2(fds[1], 3);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        close(null);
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

// While it lives, allocations on this thread are not reported as leaks (sanitizer builds).
class WindowLeaksIgnored {
  public:
    WindowLeaksIgnored() {
#ifdef SPROUT_TEST_LSAN
        __lsan_disable();
#endif
    }
    ~WindowLeaksIgnored() {
#ifdef SPROUT_TEST_LSAN
        __lsan_enable();
#endif
    }
    WindowLeaksIgnored(const WindowLeaksIgnored&) = delete;
    WindowLeaksIgnored& operator=(const WindowLeaksIgnored&) = delete;
};

}  // namespace engine::render::test
