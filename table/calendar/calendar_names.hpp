// Names of period elements, months, weekdays and fiscal week patterns, and the default
// period format of each element. Every comparison of names ignores letter case (the texts
// are compared by their ASCII upper-case forms).
#pragma once

#include "table/calendar/period_calendar.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel::Table::Calendar {

// True when the two names are equal ignoring case.
bool names_equal(std::string_view a, std::string_view b);
// The text lower-cased (ASCII letters only).
std::string lower_case(std::string_view text);

// "year", "year-half", ..., "week", "unknown-deprecated"; InternalError "Unknown Period Element"
// above 11.
std::string period_element_to_string(PeriodElement element);
// "YYYY", "YYYY \HH", ..., "WWW" and the empty text for unknown-deprecated;
// InternalError "Unknown Period Element" above 11.
std::string default_format_for_period_element(PeriodElement element);
// The inverse of period_element_to_string, ignoring case; anything else raises VantrelError
// "<name> is not a valid period-type. Valid choices: ...".
PeriodElement string_to_period_element(std::string_view name);
// True for the eleven real period types (not for "unknown-deprecated").
bool is_valid_period_type(std::string_view name);

// A name and the number it stands for, in the lookup tables below.
struct NumberedName {
    std::string_view name;
    int number;
};

// "january" .. "december"; index 0 is January.
extern const std::array<std::string_view, 12> month_names;
// Every month name with its number, "january" 1 .. "december" 12 (looked up ignoring case).
extern const std::array<NumberedName, 12> month_numbers;
// The month number 1..12 of a full English month name, ignoring case; nothing otherwise.
std::optional<int> month_from_name(std::string_view name);

// "unknown", "sunday", ..., "saturday": index 1 is Sunday.
extern const std::array<std::string_view, 8> weekday_names;
// "sunday" 1 .. "saturday" 7 (looked up ignoring case); no abbreviations.
extern const std::array<NumberedName, 7> weekday_numbers;
// The number of a weekday name from weekday_numbers, ignoring case; nothing otherwise.
std::optional<int> weekday_number(std::string_view name);

// Fiscal week patterns: "4-4-5"/"445" 1, "4-5-4"/"454" 2, "5-4-4"/"544" 3 (looked up ignoring case).
extern const std::array<NumberedName, 6> fiscal_type_codes;
// The pattern texts by code: index 1 "4-4-5", 2 "4-5-4", 3 "5-4-4" (index 0 names no pattern).
extern const std::array<std::string_view, 4> fiscal_type_names;
// The code of a pattern text from fiscal_type_codes, ignoring case; nothing otherwise.
std::optional<int> fiscal_type_code(std::string_view name);
// The text of a pattern code from fiscal_type_names; InternalError for any other code.
std::string_view fiscal_type_name(int code);

} // namespace Vantrel::Table::Calendar
