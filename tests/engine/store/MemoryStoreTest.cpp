/*
 * Checks that the in-memory store counts each flush, even one with nothing new to write, and keeps
 * its values.
 */
#include "engine/store/MemoryStore.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(MemoryStoreTest, CountsFlushesWhetherOrNotAnythingChanged) {
    MemoryStore store;
    EXPECT_EQ(store.FlushCount(), 0);
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.FlushCount(), 2);
    EXPECT_EQ(store.GetInt("a"), 1);
}

}  // namespace
}  // namespace engine
