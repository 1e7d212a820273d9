/*
 * Resolves a host level code by scanning a small fixed table.
 */
#include "src/architecture/LevelCodeTable.h"

#include <array>
#include <utility>

namespace sprout {

std::optional<int> LevelCodeTable::FindLevelId(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, int>, 7> kTable{{
        {"hearing", 1001},
        {"visual", 2001},
        {"attention", 2001},
        {"words", 3001},
        {"rpm", 4001},
        {"motion", 5001},
        {"social", 6001},
    }};
    // "rpm" gives 4001, while "RPM" and an empty code match no entry and fall through to nullopt.
    for (const auto& [name, id] : kTable) {
        if (name == code)
            return id;
    }
    return std::nullopt;
}

}  // namespace sprout
