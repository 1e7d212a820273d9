#pragma once

#include <string>

namespace sprout {

// Replaces each maximal invalid subpart of UTF-8 in `text` by U+FFFD, as a UTF-8 decoder that
// substitutes does. Valid text (the usual case) is only scanned, never copied.
void MakeValidUtf8(std::string& text);

}  // namespace sprout
