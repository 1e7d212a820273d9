#include "src/ui/toolkit/JTToFTTable.h"

#include <algorithm>

namespace sprout {

char32_t JTToFTTable::ToTraditional(char32_t c) {
    // The generator sorts the simplified row, so a binary search needs no index built at run time.
    std::u32string_view simplified = Simplified();
    auto it = std::lower_bound(simplified.begin(), simplified.end(), c);
    if (it == simplified.end() || *it != c)
        return c;
    return Traditional()[static_cast<size_t>(it - simplified.begin())];
}

}  // namespace sprout
