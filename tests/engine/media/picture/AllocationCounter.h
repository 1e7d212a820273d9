// Counts heap allocations made by this thread while a ScopedAllocationCount lives (this test
// binary replaces the global operator new).
#pragma once

#include <cstddef>

namespace engine::media::test {

class ScopedAllocationCount {
  public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    ScopedAllocationCount(const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator=(const ScopedAllocationCount&) = delete;

    std::size_t Count() const;
};

}  // namespace engine::media::test
