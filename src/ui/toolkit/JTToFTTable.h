// The simplified-to-traditional character table behind Utils::JTToFTString: two rows of equal
// length in code points, where the character at position i of the simplified row corresponds to
// the character at position i of the traditional row (爱 → 愛, 碍 → 礙).
//
// The rows are generated at build time from OpenCC's character dictionary (cmake/JTToFTTable.cmake,
// tools/opencc/GenerateJTToFTTable.cpp): one character for one, sorted by simplified code point,
// no simplified character twice and no character mapped to itself. Immutable; any thread.
#pragma once

#include <string_view>

namespace sprout {

class JTToFTTable {
  public:
    JTToFTTable() = delete;

    static std::u32string_view Simplified();
    static std::u32string_view Traditional();

    // The traditional counterpart of `c`, or `c` itself when the simplified row lacks it.
    static char32_t ToTraditional(char32_t c);
};

}  // namespace sprout
