// A day of the calendar, as the host writes birthdays, and the age in whole years on a given day.
#pragma once

#include <optional>
#include <string_view>

namespace sprout {

struct CalendarDate {
    int Year = 0;
    int Month = 0;  // 1..12
    int Day = 0;    // 1..31

    bool operator==(const CalendarDate&) const = default;

    // Lenient, as hosts write them: "2021-5-5", "2021-05-05", "2021/5/5" (year, month, day with
    // '-' or '/', one or two digits for month and day), optionally followed by a time part
    // after a space or 'T', which is ignored. The day must exist (no 2021-2-30). Anything else
    // gives nullopt.
    static std::optional<CalendarDate> Parse(std::string_view text);

    // Today in the local time zone.
    static CalendarDate Today();

    // Whole years from `birth` to `today`: one less when the birthday has not come yet this year.
    static int AgeInYears(const CalendarDate& birth, const CalendarDate& today);
};

}  // namespace sprout
