// Places the run-time tensors of a plan in one arena: tensors whose lifetimes overlap get
// disjoint byte ranges, others may share. Greedy by size (largest first, lowest free offset), the
// way TFLite's arena planner does it; the plan is computed once, at AllocateTensors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tflite {

class ArenaPlanner {
  public:
    struct Request {
        std::size_t bytes = 0;
        // Steps of the plan where the tensor is first written and last read (inclusive).
        std::int64_t first = 0;
        std::int64_t last = 0;
    };

    // Offsets are multiples of `alignment`; each range is padded so that kernels which read a
    // few bytes past the end of a tensor (XNNPACK does, up to 16) stay inside the arena.
    static constexpr std::size_t kAlignment = 64;
    static constexpr std::size_t kTailPadding = 64;

    struct Plan {
        std::vector<std::size_t> offsets;  // per request
        std::size_t arenaBytes = 0;
    };

    static Plan Place(const std::vector<Request>& requests);
};

}  // namespace tflite
