/*
 * Runs ArenaPlanner::Place on small sets of tensor lifetimes and checks each plan for alignment,
 * room for tail padding, separation of tensors alive together and total size. The cases supply
 * requests and a size limit, and one parameterised test applies the same checks to them all.
 */
#include "tflite/ArenaPlanner.h"

#include <gtest/gtest.h>

namespace tflite {
namespace {

using Request = ArenaPlanner::Request;

struct Case {
    const char* name;
    std::vector<Request> requests;
    std::size_t maxArena;  // what a correct greedy placement needs at most
};

class ArenaPlannerTest : public ::testing::TestWithParam<Case> {};

// Independent check: every pair that is alive at the same step occupies disjoint bytes.
TEST_P(ArenaPlannerTest, LiveTensorsNeverShareBytes) {
    const Case& c = GetParam();
    const auto plan = ArenaPlanner::Place(c.requests);
    // Fatal on purpose: the loops below index offsets by request number.
    ASSERT_EQ(plan.offsets.size(), c.requests.size());
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
        EXPECT_EQ(plan.offsets[i] % ArenaPlanner::kAlignment, 0u);
        EXPECT_LE(plan.offsets[i] + c.requests[i].bytes + ArenaPlanner::kTailPadding,
                  plan.arenaBytes);
        for (std::size_t j = i + 1; j < c.requests.size(); ++j) {
            const Request& a = c.requests[i];
            const Request& b = c.requests[j];
            // Both ends of a lifetime are inclusive, so {0, 1} and {1, 2} meet at step 1 and must
            // not overlap.
            if (a.last < b.first || b.last < a.first)
                continue;
            const bool disjoint =
                plan.offsets[i] + a.bytes + ArenaPlanner::kTailPadding <= plan.offsets[j] ||
                plan.offsets[j] + b.bytes + ArenaPlanner::kTailPadding <= plan.offsets[i];
            EXPECT_TRUE(disjoint) << c.name << ": " << i << " and " << j;
        }
    }
    EXPECT_LE(plan.arenaBytes, c.maxArena) << c.name;
}

// Limits are sums of padded, rounded slots: 1000 + 64 rounds up to 1088, a multiple of 64, and 300
// + 64 to 384.
INSTANTIATE_TEST_SUITE_P(
    Plans, ArenaPlannerTest,
    ::testing::Values(Case{"chain reuses two slots",
                           {{1000, 0, 1}, {1000, 1, 2}, {1000, 2, 3}, {1000, 3, 4}},
                           2 * 1088},
                      Case{"all live at once", {{100, 0, 5}, {200, 0, 5}, {300, 0, 5}}, 3 * 384},
                      Case{"small inside a gap",
                           {{4096, 0, 1}, {4096, 2, 3}, {64, 1, 2}, {8192, 0, 0}},
                           8256 + 4160 + 128},
                      Case{"empty tensors", {{0, 0, 1}, {0, 0, 1}}, 2 * 64}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must stay unique
        // after the replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

}  // namespace
}  // namespace tflite
