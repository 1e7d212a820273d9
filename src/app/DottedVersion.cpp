/*
 * Compares two dotted versions by drawing one integer at a time from each side until a pair
 * differs or both run out.
 */
#include "src/app/DottedVersion.h"

#include <charconv>

namespace sprout {

namespace {

// The next part of `text` from `pos` on, advancing past its dot.
long long NextPart(std::string_view text, size_t& pos) {
    size_t end = text.find('.', pos);
    if (end == std::string_view::npos)
        end = text.size();
    long long value = 0;
    auto part = text.substr(pos, end - pos);
    auto [last, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be a number: "4b" counts as 0, not 4.
    if (error != std::errc() || last != part.data() + part.size() || value < 0)
        value = 0;
    // Ends one past the text after the last part, which tells the caller's loop that this side is
    // used up. "1.0" against "1.0.4" then compares 0 with 4 and gives -1.
    pos = end + 1;
    return value;
}

}  // namespace

int CompareDottedVersions(std::string_view a, std::string_view b) {
    size_t pa = 0, pb = 0;
    while (pa <= a.size() || pb <= b.size()) {
        long long x = pa <= a.size() ? NextPart(a, pa) : 0;
        long long y = pb <= b.size() ? NextPart(b, pb) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace sprout
