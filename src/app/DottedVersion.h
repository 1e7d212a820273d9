// Dotted version numbers ("1.0.4") compared part by part as integers; missing parts count as 0,
// so "1.0" equals "1.0.0". A part that is not a number counts as 0 as well, so an unreadable
// stored version compares low and the data is treated as old.
#pragma once

#include <string_view>

namespace sprout {

// Negative, zero or positive as `a` is lower than, equal to or higher than `b`.
int CompareDottedVersions(std::string_view a, std::string_view b);

}  // namespace sprout
