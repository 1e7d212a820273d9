// Counts heap allocations made through the global operator new, which this library replaces in
// every binary that links it: per scope on the calling thread, or in total over all threads.
#pragma once

#include <cstdint>

namespace sprout::testing {

// The calling thread's allocations since this counter was made; counters may nest.
class AllocationCounter {
  public:
    AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::uint64_t Count() const;

    // Every thread's allocations since the program started, for code measured across threads
    // or between two reads.
    static std::uint64_t Total();

  private:
    std::uint64_t start_;
};

}  // namespace sprout::testing
