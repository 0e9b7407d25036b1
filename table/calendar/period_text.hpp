// The bridge between period calendars and the date-and-time format language: which period
// tokens a calendar permits, and the elements read from or written into a period text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantrel::Table::Calendar {

// The elements of a period text: -1 means absent. gregorian_year and gregorian_month are the
// calendar year and month (tokens GY, GM and the month names).
struct PeriodFields {
    std::int32_t year = -1;
    std::int32_t half = -1;
    std::int32_t tertile = -1;
    std::int32_t quarter = -1;
    std::int32_t month = -1;
    std::int32_t week = -1;
    std::int32_t gregorian_year = -1;
    std::int32_t gregorian_month = -1;
};

// Which elements a calendar's formats may name (or, as a result of a check, do name).
struct PeriodTokens {
    bool year = false;
    bool half = false;
    bool tertile = false;
    bool quarter = false;
    bool month = false;
    bool week = false;
    bool gregorian_year = false;
    bool gregorian_month = false;
};

// Checks a format against the permitted tokens (DateTimeFormatError for a malformed format or
// a token that is not permitted) and returns the elements it names.
PeriodTokens check_period_format(const PeriodTokens &permitted, const char *format);

// Reads a text by a format; the flags are the pivot year of two-digit years.
PeriodFields parse_period_text(const PeriodTokens &permitted, const char *format, std::string_view text,
                               std::int32_t flags);

// Writes the fields by a format.
std::string format_period_text(const PeriodTokens &permitted, const PeriodFields &fields, const char *format);

} // namespace Vantrel::Table::Calendar
