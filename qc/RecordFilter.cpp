/*
 * Parses a date or time by pattern, checks its ranges and rewrites it in the fixed-width form that
 * records are stored in. On failure only the error text is set and the stored value is left
 * untouched.
 */
#include "qc/RecordFilter.h"

#include <chrono>
#include <cstdio>
#include <regex>

namespace tavik {

bool ParseFilterTime(const std::string& text, bool upperBound, std::string& stored, std::string& error)
{
    // The optional groups are nested, so minutes need an hour and seconds need minutes.
    static const std::regex form(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?)?Z?)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) {
        error = "'" + text + "' is not a UTC date or time (2026-12-15, 2026-12-15T10:30 or 2026-12-15T10:30:15Z)";
        return false;
    }
    // Parts left out count as 0. The pattern allows four digits at most, so stoi cannot overflow.
    const auto number = [&m](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    std::chrono::year_month_day day { std::chrono::year(number(1)),
        std::chrono::month(static_cast<unsigned>(number(2))), std::chrono::day(static_cast<unsigned>(number(3))) };
    const int hour = number(4);
    const int minute = number(5);
    const int second = number(6);
    std::string fraction = m[7].str();
    // Pads on the right, as decimals require: "5" becomes "500", and no fraction becomes "000".
    fraction.resize(3, '0');
    // The calendar check refuses days such as 2026-02-30 before any date arithmetic is done.
    if (!day.ok() || hour > 23 || minute > 59 || second > 59) {
        error = "'" + text + "' is not a valid date or time";
        return false;
    }
    // The end of a day named alone is the start of the next: the bound excludes it.
    if (upperBound && !m[4].matched)
        day = std::chrono::year_month_day(std::chrono::sys_days(day) + std::chrono::days(1));
    char buf[96];
    // As an upper bound, 2026-12-31 gives 2027-01-01T00:00:00.000Z.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%sZ", static_cast<int>(day.year()),
        static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), hour, minute, second, fraction.c_str());
    stored = buf;
    return true;
}

} // namespace tavik
