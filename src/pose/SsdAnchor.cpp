/*
 * Compares anchors field by field with a strict tolerance, so a NaN in either operand makes them
 * unequal, and formats an anchor as text.
 */
#include "src/pose/SsdAnchor.h"

#include <spdlog/fmt/fmt.h>

#include <cmath>

namespace sprout {

bool operator==(const SsdAnchor& a, const SsdAnchor& b) {
    return std::abs(a.x - b.x) < SsdAnchor::kEpsilon && std::abs(a.y - b.y) < SsdAnchor::kEpsilon &&
           std::abs(a.width - b.width) < SsdAnchor::kEpsilon &&
           std::abs(a.height - b.height) < SsdAnchor::kEpsilon;
}

std::string SsdAnchor::ToString() const {
    return fmt::format("({0},{1},{2},{3})", x, y, width, height);
}

}  // namespace sprout
