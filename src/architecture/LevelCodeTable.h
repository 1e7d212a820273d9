// The host's level codes and the level ids they name. Matching is exact and case-sensitive;
// "visual" and "attention" both name level 2001 (the two tasks of one level).
#pragma once

#include <optional>
#include <string_view>

namespace sprout {

class LevelCodeTable {
  public:
    // The level id of `code`, or nullopt when it is no level code.
    static std::optional<int> FindLevelId(std::string_view code);
};

}  // namespace sprout
