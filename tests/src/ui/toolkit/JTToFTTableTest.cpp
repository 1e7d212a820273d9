// The generated simplified-to-traditional table: its shape, and every pair against OpenCC's own
// converter as the independent reference.
#include "src/ui/toolkit/JTToFTTable.h"

#include <gtest/gtest.h>
#include <opencc.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sprout {
namespace {

// Encodes one code point as one to four UTF-8 bytes, picking the shortest form that fits. U+7231
// (爱) is below 0x10000, so it takes three bytes: E7, 88, B1. Surrogates are not rejected here; the
// shape test checks that the rows hold none.
std::string Utf8(char32_t c) {
    std::string out;
    auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(JTToFTTableTest, RowsHaveEqualLengthAndOneEntryPerSimplifiedCharacter) {
    std::u32string_view simplified = JTToFTTable::Simplified();
    std::u32string_view traditional = JTToFTTable::Traditional();
    // Must stop the test on failure, because the loop below indexes both rows with the same i.
    ASSERT_EQ(simplified.size(), traditional.size());
    // OpenCC's character table holds several thousand one-for-one pairs.
    EXPECT_GT(simplified.size(), 2000u);
    ::testing::Test::RecordProperty("pairs", static_cast<int>(simplified.size()));

    std::set<char32_t> seen;
    for (size_t i = 0; i < simplified.size(); ++i) {
        SCOPED_TRACE(i);
        // The ordering check compares neighbours only, so the set also finds a repeat that lies
        // further away in an unsorted row.
        EXPECT_TRUE(seen.insert(simplified[i]).second) << "simplified character listed twice";
        if (i > 0)
            EXPECT_LT(simplified[i - 1], simplified[i]) << "the row is sorted for lookups";
        EXPECT_NE(simplified[i], traditional[i]) << "no identity pairs";
        // Both sides must be Unicode scalar values outside ASCII, so no pair can touch ASCII text
        // or produce a surrogate, which has no valid UTF-8 form.
        for (char32_t c : {simplified[i], traditional[i]}) {
            EXPECT_GE(c, 0x80u);
            EXPECT_LE(c, 0x10FFFFu);
            EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF);
        }
    }
}

TEST(JTToFTTableTest, LooksUpKnownPairs) {
    struct Case {
        char32_t simplified;
        char32_t traditional;
    };
    // The last row holds characters that have no entry as simplified ones; the lookup must give
    // them back unchanged.
    const std::vector<Case> cases = {
        {U'爱', U'愛'}, {U'碍', U'礙'}, {U'皑', U'皚'},
        {U'办', U'辦'}, {U'后', U'後'},  // the first of several candidates
        {U'愛', U'愛'}, {U'a', U'a'},   {U'🙂', U'🙂'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.simplified));
        EXPECT_EQ(JTToFTTable::ToTraditional(c.simplified), c.traditional);
    }
}

TEST(JTToFTTableTest, EveryPairAgreesWithOpenCC) {
    opencc_t converter = opencc_open("/usr/share/opencc/s2t.json");
    // opencc_open reports failure as -1 cast to the handle type, not as null, so a null check
    // would miss it.
    if (converter == reinterpret_cast<opencc_t>(-1))
        GTEST_SKIP() << "OpenCC's s2t configuration is not installed";
    // Closes the converter on each way out, including the early return of a failed ASSERT in the
    // loop.
    std::unique_ptr<void, int (*)(opencc_t)> closer(converter, opencc_close);
    std::u32string_view simplified = JTToFTTable::Simplified();
    std::u32string_view traditional = JTToFTTable::Traditional();
    size_t mismatches = 0;
    for (size_t i = 0; i < simplified.size(); ++i) {
        std::string from = Utf8(simplified[i]);
        char* converted = opencc_convert_utf8(converter, from.data(), from.size());
        ASSERT_NE(converted, nullptr);
        std::string to = converted;
        opencc_convert_utf8_free(converted);
        // The count rises only when the strings differ, and it goes on rising after the first ten
        // printed pairs. The check after the loop therefore still reports the full number.
        if (to != Utf8(traditional[i]) && ++mismatches <= 10)
            ADD_FAILURE() << from << " → " << Utf8(traditional[i]) << ", OpenCC gives " << to;
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace sprout
