#include "engine/ui/Utf8.h"

#include <algorithm>

namespace engine::ui::utf8 {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// As SequenceLength, but a byte 0xF8..0xFF is read as a 4-byte lead: stepping then stops at the
// next non-continuation byte, so a caret never lands inside such a run.
size_t LeadLength(char c) {
    auto lead = static_cast<unsigned char>(c);
    return lead >= 0xF8 ? 4 : SequenceLength(lead);
}

}  // namespace

size_t Next(std::string_view text, size_t at) {
    if (at >= text.size())
        return text.size();
    size_t end = std::min(text.size(), at + LeadLength(text[at]));
    // A truncated sequence ends at the next byte that is not a continuation.
    for (size_t i = at + 1; i < end; ++i) {
        if (!IsContinuation(text[i]))
            return i;
    }
    return end;
}

size_t Previous(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    if (at == 0)
        return 0;
    size_t start = at - 1;
    // At most three continuation bytes belong to one lead.
    for (size_t back = 0; back < 3 && start > 0 && IsContinuation(text[start]); ++back)
        --start;
    return Next(text, start) == at ? start : at - 1;
}

size_t Floor(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    if (at == text.size())
        return at;
    size_t start = at;
    for (size_t back = 0; back < 3 && start > 0 && IsContinuation(text[start]); ++back)
        --start;
    return Next(text, start) > at ? start : at;
}

size_t Count(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at = Next(text, at))
        ++count;
    return count;
}

size_t PrefixBytes(std::string_view text, size_t codePoints) {
    size_t at = 0;
    for (size_t i = 0; i < codePoints && at < text.size(); ++i)
        at = Next(text, at);
    return at;
}

size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}  // namespace engine::ui::utf8
