/*
 * Turns the host's birthday text into a checked calendar day and works out an age from two such
 * days. Parse walks the text with one shared position that ReadNumber advances, and checks ranges
 * only once the three numbers are read. AgeInYears compares plain fields and relies on its callers
 * for real dates.
 */
#include "src/app/CalendarDate.h"

#include <charconv>
#include <chrono>
#include <ctime>

namespace sprout {

namespace {

// Reads 1..maxDigits decimal digits at `pos`.
std::optional<int> ReadNumber(std::string_view text, size_t& pos, size_t maxDigits) {
    size_t start = pos;
    while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    if (pos == start)
        return std::nullopt;
    int value = 0;
    // The result needs no check: the range holds only digits, and callers ask for at most four.
    std::from_chars(text.data() + start, text.data() + pos, value);
    return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1..12, or the index leaves the table; Parse tests the month before
    // it calls this.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CalendarDate> CalendarDate::Parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    size_t pos = 0;
    auto year = ReadNumber(text, pos, 4);
    // The year takes exactly four digits: "21-5-5" stops at position 2 and is refused.
    if (!year || pos != 4 || pos >= text.size())
        return std::nullopt;
    char separator = text[pos];
    if (separator != '-' && separator != '/')
        return std::nullopt;
    ++pos;
    auto month = ReadNumber(text, pos, 2);
    if (!month || pos >= text.size() || text[pos] != separator)
        return std::nullopt;
    ++pos;
    auto day = ReadNumber(text, pos, 2);
    if (!day)
        return std::nullopt;
    // Refuses a third day digit, as in "2021-5-123", where the "3" is left over.
    if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T')
        return std::nullopt;
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month))
        return std::nullopt;
    return CalendarDate{*year, *month, *day};
}

CalendarDate CalendarDate::Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int CalendarDate::AgeInYears(const CalendarDate& birth, const CalendarDate& today) {
    int age = today.Year - birth.Year;
    // Born 2021-5-5 and asked on 2024-5-4: 3, less one, gives 2. A birth after today gives a
    // negative number, which First::StoreAge tests for.
    if (today.Month < birth.Month || (today.Month == birth.Month && today.Day < birth.Day))
        --age;
    return age;
}

}  // namespace sprout
