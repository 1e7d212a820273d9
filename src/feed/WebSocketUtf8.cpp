/*
 * Repairs UTF-8 in place in up to three passes, each starting where the last one stopped. IsAscii
 * skips the plain prefix eight bytes at a time, a scan with ValidSequence looks for the first
 * fault, and only then is a corrected copy built and moved into the caller's string.
 */
#include "src/feed/WebSocketUtf8.h"

#include <cstdint>
#include <cstring>

namespace sprout {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid sequence at `i`, or 0 with `subpart` = bytes of its maximal invalid prefix.
std::size_t ValidSequence(const std::uint8_t* s, std::size_t n, std::size_t i,
                          std::size_t& subpart) {
    const std::uint8_t lead = s[i];
    subpart = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length;
    // Narrowed below for four leads: E0 and F0 would otherwise admit overlong forms, ED the
    // surrogates, and F4 values above U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= n)
            return 0;
        const std::uint8_t c = s[i + k];
        const bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!ok)
            return 0;
        // Counts the bytes accepted so far: for E2 82 41 it ends at 2, so E2 82 becomes one
        // replacement and the scan resumes at 41.
        subpart = k + 1;
    }
    return length;
}

// On false, `i` stays at the start of the word with the high bit (or at the byte itself in the
// last few), so everything before it is ASCII.
bool IsAscii(const std::uint8_t* s, std::size_t n, std::size_t& i) {
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i) {
        if (s[i] >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

void MakeValidUtf8(std::string& text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (IsAscii(s, n, i))
        return;
    // Scan on from the first non-ASCII word; copy only once a fault is found.
    std::size_t subpart = 0;
    while (i < n) {
        const std::size_t length = ValidSequence(s, n, i, subpart);
        if (length == 0)
            break;
        i += length;
    }
    if (i == n)
        return;
    std::string fixed;
    fixed.reserve(n + 8);
    fixed.append(text, 0, i);
    while (i < n) {
        const std::size_t length = ValidSequence(s, n, i, subpart);
        if (length == 0) {
            fixed.append(kReplacement);
            i += subpart;
        } else {
            fixed.append(text, i, length);
            i += length;
        }
    }
    // Assigned only now because `s` points into the old buffer of `text`, which the loop still
    // reads.
    text = std::move(fixed);
}

}  // namespace sprout
