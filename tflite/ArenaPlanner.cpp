/*
 * Visits the requests from largest to smallest and gives each the lowest gap left by the placed
 * requests that are live at the same time.
 */
#include "tflite/ArenaPlanner.h"

#include <algorithm>
#include <numeric>

namespace tflite {
namespace {

// Integer division drops the remainder, so exact multiples stay put: with to = 64, 64 gives 64 and
// 65 gives 128.
std::size_t RoundUp(std::size_t value, std::size_t to) {
    return (value + to - 1) / to * to;
}

}  // namespace

ArenaPlanner::Plan ArenaPlanner::Place(const std::vector<Request>& requests) {
    Plan plan;
    plan.offsets.assign(requests.size(), 0);
    std::vector<std::size_t> order(requests.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return requests[a].bytes > requests[b].bytes;
    });
    // Padding comes before rounding, so a 64-byte tensor takes 128 bytes and an empty one 64.
    auto padded = [&](std::size_t i) {
        return RoundUp(requests[i].bytes + kTailPadding, kAlignment);
    };

    std::vector<std::size_t> placed;
    std::vector<std::pair<std::size_t, std::size_t>> busy;  // [begin, end) of live neighbours
    for (std::size_t i : order) {
        busy.clear();
        for (std::size_t j : placed) {
            const bool overlap =
                requests[j].first <= requests[i].last && requests[i].first <= requests[j].last;
            if (overlap)
                busy.emplace_back(plan.offsets[j], plan.offsets[j] + padded(j));
        }
        std::sort(busy.begin(), busy.end());
        const std::size_t size = padded(i);
        std::size_t offset = 0;
        // Neighbours of i may overlap each other, hence the max: after [0, 256), a range [128,
        // 192) must not pull offset back to 192.
        for (const auto& [begin, end] : busy) {
            if (offset + size <= begin)
                break;
            offset = std::max(offset, end);
        }
        plan.offsets[i] = offset;
        plan.arenaBytes = std::max(plan.arenaBytes, offset + size);
        placed.push_back(i);
    }
    return plan;
}

}  // namespace tflite
