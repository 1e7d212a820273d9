// When posefeed sends each frame of a keypoint stream: at the stream's own timestamps (relative
// to its first frame), or evenly at a fixed rate; and how long one pass lasts, so a repeated
// stream keeps its spacing across the seam between passes.
#pragma once

#include <optional>
#include <vector>

#include "src/pose/PossJson.h"

namespace posefeed {

struct FeedSchedule {
    std::vector<double> offsets;  // seconds after the pass starts, one per frame
    double period = 0;            // seconds from one pass's start to the next one's

    // Seconds after the first send at which frame `index` of pass `pass` is due.
    double Due(int pass, std::size_t index) const { return pass * period + offsets[index]; }
};

// `frames` must not be empty. `rate` (messages per second, > 0) replaces the timestamps.
FeedSchedule MakeFeedSchedule(const std::vector<sprout::PossFrame>& frames,
                              std::optional<double> rate);

}  // namespace posefeed
