/*
 * Pushes 1, 2, 3 and so on into ring buffers of several capacities and compares what remains, read
 * by index from oldest to newest, with a table.
 */
#include "src/pose/RingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace sprout {
namespace {

std::vector<int> Contents(const RingBuffer<int>& ring) {
    std::vector<int> items;
    for (size_t i = 0; i < ring.Size(); ++i)
        items.push_back(ring[i]);
    return items;
}

TEST(RingBufferTest, KeepsTheNewestUpToCapacityOldestFirst) {
    struct Case {
        size_t capacity;
        int pushes;
        std::vector<int> expected;
    };
    // With capacity 3 and five pushes, 1 and 2 are overwritten and 3, 4, 5 remain; capacity 0
    // accepts pushes yet stays empty.
    const std::vector<Case> cases = {
        {3, 0, {}},        {3, 2, {1, 2}}, {3, 3, {1, 2, 3}}, {3, 5, {3, 4, 5}},
        {3, 7, {5, 6, 7}}, {1, 4, {4}},    {0, 3, {}},
    };
    for (const auto& c : cases) {
        RingBuffer<int> ring(c.capacity);
        for (int i = 1; i <= c.pushes; ++i)
            ring.Push(i);
        EXPECT_EQ(Contents(ring), c.expected) << c.capacity << " " << c.pushes;
        EXPECT_EQ(ring.Capacity(), c.capacity);
        EXPECT_EQ(ring.Empty(), c.expected.empty());
    }
}

}  // namespace
}  // namespace sprout
