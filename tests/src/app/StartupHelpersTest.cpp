/*
 * Checks a date parser, an age calculation and a version comparison against tables of inputs and
 * expected results. The three tests share no state. Each one loops over its own table and prints
 * the failing row's input, so a new case needs one more row and no new code.
 */
#include <gtest/gtest.h>

#include "src/app/CalendarDate.h"
#include "src/app/DottedVersion.h"

namespace sprout {
namespace {

// A time after "T" or a space is accepted and dropped, while other trailing text, as in
// "2021-5-5x", rejects the whole input.
TEST(CalendarDate, ParsesTheFormsHostsWrite) {
    struct Case {
        const char* text;
        std::optional<CalendarDate> expected;
    };
    const Case cases[] = {
        {"2021-5-5", CalendarDate{2021, 5, 5}},
        {"2021-05-05", CalendarDate{2021, 5, 5}},
        {"2021/5/5", CalendarDate{2021, 5, 5}},
        {" 2021-12-31 ", CalendarDate{2021, 12, 31}},
        {"2021-05-05T00:00:00", CalendarDate{2021, 5, 5}},
        {"2021-05-05 08:30:00", CalendarDate{2021, 5, 5}},
        {"2020-2-29", CalendarDate{2020, 2, 29}},
        {"2021-2-29", std::nullopt},  // not a leap year
        {"2021-4-31", std::nullopt},
        {"2021-13-1", std::nullopt},
        {"2021-0-10", std::nullopt},
        {"2021-5/5", std::nullopt},  // mixed separators
        {"5/5/2021", std::nullopt},
        {"21-5-5", std::nullopt},
        {"2021-5-", std::nullopt},
        {"2021-5-5x", std::nullopt},
        {"2021-123-5", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalendarDate::Parse(c.text), c.expected) << c.text;
}

// The age is the year difference, less one before the birthday: 2021-5-5 to 2026-5-4 gives 5 - 1 =
// 4. Someone born on 29 February turns a year older on 1 March when the year has no such day.
TEST(CalendarDate, AgeCountsWholeYearsAroundTheBirthday) {
    struct Case {
        CalendarDate birth, today;
        int age;
    };
    const Case cases[] = {
        {{2021, 5, 5}, {2026, 5, 4}, 4},   {{2021, 5, 5}, {2026, 5, 5}, 5},
        {{2021, 5, 5}, {2026, 4, 30}, 4},  {{2021, 5, 5}, {2026, 6, 1}, 5},
        {{2020, 2, 29}, {2025, 2, 28}, 4}, {{2020, 2, 29}, {2025, 3, 1}, 5},
        {{2021, 12, 31}, {2022, 1, 1}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalendarDate::AgeInYears(c.birth, c.today), c.age)
            << c.birth.Year << "-" << c.birth.Month << "-" << c.birth.Day << " on " << c.today.Year
            << "-" << c.today.Month << "-" << c.today.Day;
}

// Missing parts count as zero, so "1.0" equals "1.0.0". Comparing as text would put "1.0.10" below
// "1.0.4".
TEST(DottedVersion, ComparesPartByPartAsNumbers) {
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"0.0.0", "1.0.4", -1}, {"1.0.3", "1.0.4", -1}, {"1.0.4", "1.0.4", 0},
        {"1.0.10", "1.0.4", 1}, {"1.1", "1.0.4", 1},    {"1.0", "1.0.0", 0},
        {"2", "1.0.4", 1},      {"", "1.0.4", -1},      {"garbage", "1.0.4", -1},
    };
    // The tests rely on the sign of the result alone, so its size may change freely.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases)
        EXPECT_EQ(sign(CompareDottedVersions(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace sprout
