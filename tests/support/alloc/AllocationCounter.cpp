/*
 * Replaces the global allocation operators with malloc and free, and counts each request in two
 * tallies, one for the thread and one for the process. A counter remembers its thread's tally when
 * made and later reports the difference, so it has to be read on the thread that made it. Freeing
 * memory lowers neither tally.
 */
#include "tests/support/alloc/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both constant-initialised: operator new can run before any static constructor.
thread_local std::uint64_t threadAllocations = 0;
std::atomic<std::uint64_t> allAllocations{0};

void* Allocate(std::size_t size) {
    ++threadAllocations;
    // Relaxed order is enough: the total must lose no increment, but it orders no other memory.
    allAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a non-null pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace sprout::testing {

AllocationCounter::AllocationCounter() : start_(threadAllocations) {}

std::uint64_t AllocationCounter::Count() const {
    return threadAllocations - start_;
}

std::uint64_t AllocationCounter::Total() {
    return allAllocations.load(std::memory_order_relaxed);
}

}  // namespace sprout::testing
