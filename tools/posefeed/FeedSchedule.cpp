#include "tools/posefeed/FeedSchedule.h"

#include <algorithm>

namespace posefeed {

FeedSchedule MakeFeedSchedule(const std::vector<sprout::PossFrame>& frames,
                              std::optional<double> rate) {
    FeedSchedule schedule;
    const std::size_t n = frames.size();
    if (rate) {
        for (std::size_t i = 0; i < n; ++i)
            schedule.offsets.push_back(static_cast<double>(i) / *rate);
        schedule.period = static_cast<double>(n) / *rate;
        return schedule;
    }
    const double first = frames.front().t;
    for (const auto& frame : frames)
        schedule.offsets.push_back(frame.t - first);
    // The seam gets the stream's mean spacing; a one-frame stream has none of its own and repeats
    // at a camera's 30 per second.
    const double span = frames.back().t - first;
    const double gap = n > 1 && span > 0 ? span / static_cast<double>(n - 1) : 1.0 / 30;
    schedule.period = std::max(span, 0.0) + gap;
    return schedule;
}

}  // namespace posefeed
