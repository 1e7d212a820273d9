/*
 * Checks a warning that writes its first few occurrences in full and afterwards just counts them,
 * so that a repeating fault cannot flood the log. Hit takes the time of an occurrence from the
 * caller, and the pending count is written by a later Hit, by Flush or on destruction. The tests
 * pass made-up times and compare the captured lines, so nothing has to wait.
 */
#include "src/feed/RepeatedWarning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using Clock = RepeatedWarning::Clock;

std::vector<std::string> Texts(const engine::log::ScopedLogCapture& log) {
    std::vector<std::string> texts;
    for (const auto& line : log.Lines())
        texts.push_back(line.text);
    return texts;
}

// Occurrences at the given times (seconds from a start), then what was written, in order.
TEST(RepeatedWarning, WritesABurstThenCounts) {
    struct Case {
        const char* name;
        std::vector<double> hits;
        bool flush;
        std::vector<std::string> lines;
    };
    // In the steady stream the hits at 1, 5, 9 and 10 stay unwritten. The hit at 11 comes a full
    // period after the first of them, so it writes 4 and opens the next count itself. The hits at
    // 11, 15, 19 and 20 go out at 21, and Flush writes the last one.
    const Case cases[] = {
        {"within the burst", {0, 0, 0}, true, {"w", "w", "w"}},
        {"past the burst, counted on Flush",
         {0, 0, 0, 0, 0.5, 1},
         true,
         {"w", "w", "w", "w (3 more, not logged)"}},
        {"nothing unwritten: Flush writes nothing", {0}, true, {"w"}},
        {"the count goes out a period after the first unwritten one",
         {0, 0, 0, 1, 2, 11, 11.5, 12},
         false,
         {"w", "w", "w", "w (2 more, not logged)"}},
        {"after a quiet period the burst starts again",
         {0, 0, 0, 0, 20, 20},
         true,
         {"w", "w", "w", "w (1 more, not logged)", "w", "w"}},
        {"a steady stream: one count per period",
         {0, 0, 0, 1, 5, 9, 10, 11, 15, 19, 20, 21},
         true,
         {"w", "w", "w", "w (4 more, not logged)", "w (4 more, not logged)",
          "w (1 more, not logged)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::ScopedLogCapture log;
        RepeatedWarning warning("w", 3, 10s);
        const Clock::time_point start{};
        for (double at : c.hits)
            warning.Hit(start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(at)));
        if (c.flush)
            warning.Flush();
        // The lines are read while the warning still exists, so a count left for its destructor is
        // not among them.
        EXPECT_EQ(Texts(log), c.lines);
    }
}

TEST(RepeatedWarning, WritesTheCountWhenDestroyed) {
    engine::log::ScopedLogCapture log;
    {
        // With a burst of 1 the second hit goes unwritten, and the closing brace below is what
        // brings its count out. The capture sits outside the block to outlive the warning.
        RepeatedWarning warning("once", 1, 10s);
        warning.Hit(Clock::time_point{});
        warning.Hit(Clock::time_point{} + 1s);
    }
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"once", "once (1 more, not logged)"}));
}

}  // namespace
}  // namespace sprout
