/*
 * Limits a repeated log line by the times passed to Hit; no timer runs, so an overdue count waits
 * for the next Hit, Flush or destruction.
 */
#include "src/feed/RepeatedWarning.h"

#include <utility>

#include "engine/core/Log.h"

namespace sprout {

RepeatedWarning::RepeatedWarning(std::string text, std::size_t burst, Clock::duration period)
    : text_(std::move(text)), burst_(burst), period_(period) {}

RepeatedWarning::~RepeatedWarning() {
    Flush();
}

void RepeatedWarning::Hit(Clock::time_point now) {
    const bool quietBefore = written_ > 0 && now - lastHit_ >= period_;
    lastHit_ = now;
    // With burst 3 and period 10 s, hits at 0, 1, 2 and 3 s log three lines; one at 13 s logs the
    // count, then itself.
    if (suppressed_ > 0 && (quietBefore || now - firstSuppressed_ >= period_))
        Flush();
    if (quietBefore)
        written_ = 0;
    if (written_ < burst_) {
        ++written_;
        engine::log::Warning("{}", text_);
        return;
    }
    if (suppressed_++ == 0)
        firstSuppressed_ = now;
}

void RepeatedWarning::Flush() {
    if (suppressed_ == 0)
        return;
    engine::log::Warning("{} ({} more, not logged)", text_, suppressed_);
    suppressed_ = 0;
}

}  // namespace sprout
