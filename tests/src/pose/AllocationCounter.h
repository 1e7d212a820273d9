// Test helper: counts heap allocations made on the calling thread while a scope is active
// (global operator new is replaced in AllocationCounter.cpp, linked into the binary).
#pragma once

#include <cstddef>

namespace sprout::testing {

class AllocationCounter {
  public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t Count() const;
};

}  // namespace sprout::testing
