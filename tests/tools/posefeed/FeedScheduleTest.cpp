#include "tools/posefeed/FeedSchedule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace posefeed {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

std::vector<sprout::PossFrame> FramesAt(std::vector<double> times) {
    std::vector<sprout::PossFrame> frames;
    for (double t : times)
        frames.push_back({t, {}});
    return frames;
}

TEST(FeedScheduleTest, DueTimesOverTwoPasses) {
    struct Case {
        const char* name;
        std::vector<double> times;
        std::optional<double> rate;
        std::vector<double> expected;  // Due(0, i) for every frame, then Due(1, i)
    };
    const Case cases[] = {
        // Relative to the first frame; the seam gets the mean spacing (0.1 s).
        {"stream times", {10.0, 10.1, 10.2}, std::nullopt, {0, 0.1, 0.2, 0.3, 0.4, 0.5}},
        {"uneven spacing", {0, 0.05, 0.3}, std::nullopt, {0, 0.05, 0.3, 0.45, 0.5, 0.75}},
        // The rate replaces the timestamps entirely.
        {"fixed rate", {0, 5, 6}, 4.0, {0, 0.25, 0.5, 0.75, 1.0, 1.25}},
        // No spacing of its own: repeats 30 times a second.
        {"one frame", {3.0}, std::nullopt, {0, 1.0 / 30}},
        {"equal times", {1.0, 1.0}, std::nullopt, {0, 0, 1.0 / 30, 1.0 / 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = FramesAt(c.times);
        const auto schedule = MakeFeedSchedule(frames, c.rate);
        std::vector<double> due;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < frames.size(); ++i)
                due.push_back(schedule.Due(pass, i));
        }
        ASSERT_EQ(due.size(), c.expected.size());
        for (std::size_t i = 0; i < due.size(); ++i)
            EXPECT_THAT(due[i], DoubleNear(c.expected[i], 1e-9)) << "at " << i;
    }
}

}  // namespace
}  // namespace posefeed
