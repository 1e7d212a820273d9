// A warning that a peer can trigger over and over (a fragment per frame, a client per accept):
// the first `burst` occurrences are written, the rest only counted, and the count goes out as one
// line ("<text> (N more, not logged)") a `period` after the first unwritten one, on Flush(), or
// when the warning is destroyed. After a quiet `period` the next occurrence is written again.
//
// One owner thread; the caller passes the time, so that tests need no clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace sprout {

class RepeatedWarning {
  public:
    using Clock = std::chrono::steady_clock;

    RepeatedWarning(std::string text, std::size_t burst, Clock::duration period);
    ~RepeatedWarning();
    RepeatedWarning(const RepeatedWarning&) = delete;
    RepeatedWarning& operator=(const RepeatedWarning&) = delete;

    void Hit(Clock::time_point now);
    // Writes the count of unwritten occurrences, if there are any.
    void Flush();

  private:
    const std::string text_;
    const std::size_t burst_;
    const Clock::duration period_;
    std::size_t written_ = 0;     // in this run of occurrences
    std::size_t suppressed_ = 0;  // since the last count
    Clock::time_point lastHit_{};
    Clock::time_point firstSuppressed_{};
};

}  // namespace sprout
