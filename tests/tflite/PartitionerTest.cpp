#include "tflite/Partitioner.h"

#include <gtest/gtest.h>

#include <string>

namespace tflite {
namespace {

using Node = Partitioner::Node;

struct ExpectedPartition {
    std::vector<std::size_t> nodes;
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
};

struct Case {
    const char* name;
    std::vector<Node> nodes;  // tensor 0 is the graph input
    std::vector<std::int32_t> graphOutputs;
    std::vector<ExpectedPartition> partitions;
    // The run order: "P0" for a partition, "n3" for a node on its own kernel.
    std::vector<std::string> schedule;
};

const Case kCases[] = {
    {"chain_is_one_partition",
     {{{0}, 1, true}, {{1}, 2, true}, {{2}, 3, true}},
     {3},
     {{{0, 1, 2}, {0}, {3}}},
     {"P0"}},
    {"concatenation_at_the_end",
     {{{0}, 1, true}, {{1}, 2, true}, {{1}, 3, true}, {{2, 3}, 4, false}},
     {4},
     {{{0, 1, 2}, {0}, {2, 3}}},
     {"P0", "n3"}},
    {"concatenation_in_the_middle_splits",
     {{{0}, 1, true}, {{0}, 2, true}, {{1, 2}, 3, false}, {{3}, 4, true}},
     {4},
     {{{0, 1}, {0}, {1, 2}}, {{3}, {3}, {4}}},
     {"P0", "n2", "P1"}},
    // Node 3 reads the gap's output and an early tensor: it goes after the gap, and the early
    // tensor crosses from the first partition to the second. Node 4 only needs the input, so it
    // stays in the first partition although it comes later in the plan.
    {"later_reader_of_an_early_tensor",
     {{{0}, 1, true}, {{0}, 2, true}, {{1, 2}, 3, false}, {{3, 1}, 5, true}, {{0}, 6, true}},
     {5, 6},
     {{{0, 1, 4}, {0}, {1, 2, 6}}, {{3}, {3, 1}, {5}}},
     {"P0", "n2", "P1"}},
    {"two_gap_nodes_in_a_row",
     {{{0}, 1, true}, {{1}, 2, false}, {{2}, 3, false}, {{3}, 4, true}},
     {4},
     {{{0}, {0}, {1}}, {{3}, {3}, {4}}},
     {"P0", "n1", "n2", "P1"}},
    {"nothing_delegable", {{{0}, 1, false}, {{1}, 2, false}}, {2}, {}, {"n0", "n1"}},
};

class PartitionerTest : public ::testing::TestWithParam<Case> {};

TEST_P(PartitionerTest, SplitsAroundWhatIsNotDelegable) {
    const Case& c = GetParam();
    const Partitioner::Plan plan = Partitioner::Split(c.nodes, c.graphOutputs);
    ASSERT_EQ(plan.partitions.size(), c.partitions.size());
    for (std::size_t p = 0; p < c.partitions.size(); ++p) {
        EXPECT_EQ(plan.partitions[p].nodes, c.partitions[p].nodes) << "partition " << p;
        EXPECT_EQ(plan.partitions[p].inputs, c.partitions[p].inputs) << "partition " << p;
        EXPECT_EQ(plan.partitions[p].outputs, c.partitions[p].outputs) << "partition " << p;
    }
    std::vector<std::string> schedule;
    for (const Partitioner::Unit& unit : plan.schedule)
        schedule.push_back((unit.isPartition ? "P" : "n") + std::to_string(unit.index));
    EXPECT_EQ(schedule, c.schedule);
}

// Independent check of the schedule: every node runs once, after what it reads.
TEST_P(PartitionerTest, ScheduleRunsEveryNodeAfterItsInputs) {
    const Case& c = GetParam();
    const Partitioner::Plan plan = Partitioner::Split(c.nodes, c.graphOutputs);
    std::vector<bool> written(16, false);
    written[0] = true;
    std::vector<int> runs(c.nodes.size(), 0);
    auto run = [&](std::size_t n) {
        for (std::int32_t in : c.nodes[n].inputs)
            EXPECT_TRUE(written[in]) << c.name << ": node " << n << " reads " << in;
        written[c.nodes[n].output] = true;
        ++runs[n];
    };
    for (const Partitioner::Unit& unit : plan.schedule) {
        if (!unit.isPartition) {
            run(unit.index);
            continue;
        }
        for (std::int32_t in : plan.partitions[unit.index].inputs)
            EXPECT_TRUE(written[in]) << c.name << ": partition input " << in;
        for (std::size_t n : plan.partitions[unit.index].nodes)
            run(n);
    }
    for (std::size_t n = 0; n < c.nodes.size(); ++n)
        EXPECT_EQ(runs[n], 1) << c.name << ": node " << n;
}

INSTANTIATE_TEST_SUITE_P(Plans, PartitionerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tflite
