// Runs a program with an argument vector (never through a shell, so no text is ever parsed as a
// command), feeds it `input` on stdin and collects stdout, within a time limit and an output cap.
// The child is killed when either is passed. stderr is collected (capped) for error messages.
// Blocking; safe to call from several threads at once. The first call sets SIGPIPE to be ignored
// for the process (a child that stops reading gives EPIPE instead).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace sprout::server {

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    bool outputTooLarge = false;
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output;
    std::string errors;

    bool Ok() const { return started && !timedOut && !outputTooLarge && exitCode == 0; }
};

ChildResult RunChild(const std::vector<std::string>& argv, std::string_view input,
                     std::chrono::milliseconds limit, std::size_t maxOutputBytes);

}  // namespace sprout::server
