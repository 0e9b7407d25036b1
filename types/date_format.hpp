// The date format object: one user format (the format proper, the text for null, the text for
// unknown) that writes and reads DateValues. Immutable once built; any number of threads may use
// one object.
#pragma once

#include "types/date_value.hpp"
#include "types/datetime_parser.hpp"
#include "types/default_texts.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantrel {

// The sections of a date or datetime format: "format;null text;unknown text". Section 1 falls
// back to `default_format`, section 2 to "" and section 3 to "<unknown>"; a section of exactly two
// double quotes is the empty text. Four or more sections raise VantrelError
// "Too many semicolons in format string <format>".
struct DateFormatSections {
    std::string format;
    std::string null_text;
    std::string unknown_text;
};
DateFormatSections split_date_format(const std::string &format, std::string_view default_format);

// The date of a year, month and day read from a text: a year outside 1400 .. 9999 (the dates a
// DateValue holds) or a day that does not exist raises DateTimeParseError "Date out of range".
DateValue parsed_date(int year, int month, int day);

class DateParser {
public:
    // `pivot_year` is the first year of the hundred years into which two-digit years fall.
    explicit DateParser(const std::string &format, std::int32_t pivot_year = 1900);

    // Validates the format (DateTimeFormatError); the constructor does not, so callers that take
    // a format from a user call this once.
    DateTimeCheckResult check_format() const;

    // The date in the format; null and unknown give their section texts.
    std::string format_date(DateValue value) const;

    // The empty text is the null date; any other text must match the format completely.
    DateValue parse_date(std::string_view text) const;

    const std::string &format() const { return _format; }
    const std::string &null_text() const { return _null_text; }
    const std::string &unknown_text() const { return _unknown_text; }
    const DateTimeConfig &config() const { return _config; }
    std::int32_t pivot_year() const { return _pivot_year; }
    bool is_default_format() const { return _default_format; }

private:
    std::string _format;
    std::string _null_text;
    std::string _unknown_text;
    DateTimeConfig _config;
    std::int32_t _pivot_year;
    bool _default_format;
};

// Appends "YYYY/MM/DD" of a date of years 0 .. 9999; the fast writer of the default format.
void _append_default_date(std::string &out, const YearMonthDay &date);

} // namespace Vantrel
