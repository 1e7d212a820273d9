/*
 * Checks stepping, counting and cutting of UTF-8 text by byte offset, for well-formed and
 * malformed input. One table of expected start offsets serves the walks in both directions, the
 * count and the prefix lengths, so these functions have to agree on where a character begins.
 */
#include "engine/ui/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::ui::utf8 {
namespace {

// Every code point start of a text, walked forwards with Next and backwards with Previous.
std::vector<size_t> Forwards(std::string_view text) {
    std::vector<size_t> starts;
    // Ends only if Next moves forward on every call, also on malformed bytes.
    for (size_t at = 0; at < text.size(); at = Next(text, at))
        starts.push_back(at);
    return starts;
}

std::vector<size_t> Backwards(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t at = text.size(); at > 0;) {
        at = Previous(text, at);
        // Inserting at the front keeps the offsets ascending, so the result compares directly with
        // that of Forwards.
        starts.insert(starts.begin(), at);
    }
    return starts;
}

TEST(Utf8, StepsByCodePointAndCountsMalformedBytesAsOne) {
    struct Case {
        const char* name;
        std::string text;
        // In the mixed case the widths are 1, 2, 3 and 4 bytes, giving 0, 1, 3 and 6. In the
        // truncated case E4 announces three bytes but only one continuation follows, so these two
        // bytes form one step and "a" starts at 2.
        std::vector<size_t> starts;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"ascii", "ab", {0, 1}},
        {"mixed widths", "a\xC3\xA9中😀", {0, 1, 3, 6}},
        {"stray continuation",
         "a\x80"
         "b",
         {0, 1, 2}},
        {"truncated lead",
         "\xE4\xB8"
         "a",
         {0, 2}},
        {"lone lead at the end", "a\xE4", {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Forwards(c.text), c.starts) << c.name;
        EXPECT_EQ(Backwards(c.text), c.starts) << c.name;
        EXPECT_EQ(Count(c.text), c.starts.size()) << c.name;
        // The first i characters end where character i starts: two characters of the mixed text
        // take 3 bytes.
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(PrefixBytes(c.text, i), c.starts[i]) << c.name << " prefix " << i;
        // Asking for more characters than there are gives the whole text.
        EXPECT_EQ(PrefixBytes(c.text, c.starts.size() + 1), c.text.size()) << c.name;
    }
}

TEST(Utf8, FloorMovesInsideACharacterBackToItsStart) {
    const std::string text = "a中b";  // bytes: a | E4 B8 AD | b
    // Offsets 2 and 3 lie inside the three-byte character and go back to 1. Offset 5 is the end of
    // the text, and 6, past the end, is cut to 5.
    const size_t expected[] = {0, 1, 1, 1, 4, 5, 5};
    for (size_t at = 0; at < std::size(expected); ++at)
        EXPECT_EQ(Floor(text, at), expected[at]) << at;
}

TEST(Utf8, SequenceLengthGoesByTheLeadByteAlone) {
    EXPECT_EQ(SequenceLength('a'), 1u);
    EXPECT_EQ(SequenceLength(0x80), 1u);  // stray continuation
    EXPECT_EQ(SequenceLength(0xC3), 2u);
    EXPECT_EQ(SequenceLength(0xE4), 3u);
    EXPECT_EQ(SequenceLength(0xF0), 4u);
    EXPECT_EQ(SequenceLength(0xF8), 1u);  // no valid sequence starts so
    EXPECT_EQ(SequenceLength(0xFF), 1u);
}

}  // namespace
}  // namespace engine::ui::utf8
