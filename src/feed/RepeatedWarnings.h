// Warnings told apart by their text, each rate-limited as one RepeatedWarning: for a thread that
// writes a fixed set of lines that clients can trigger (the listener's refusals).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "src/feed/RepeatedWarning.h"

namespace sprout {

class RepeatedWarnings {
  public:
    using Clock = RepeatedWarning::Clock;

    RepeatedWarnings(std::size_t burst, Clock::duration period);

    void Hit(std::string_view text, Clock::time_point now);

  private:
    const std::size_t burst_;
    const Clock::duration period_;
    std::map<std::string, RepeatedWarning, std::less<>> warnings_;
};

}  // namespace sprout
