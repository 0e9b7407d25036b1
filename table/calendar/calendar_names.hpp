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

// "january" .. "december"; index 0 is January.
extern const std::array<std::string_view, 12> month_names;
// The month number 1..12 of a full English month name, ignoring case; nothing otherwise.
std::optional<int> month_from_name(std::string_view name);

// "unknown", "sunday", ..., "saturday": index 1 is Sunday.
extern const std::array<std::string_view, 8> weekday_names;
// "sunday" 1 .. "saturday" 7, ignoring case; nothing otherwise.
std::optional<int> weekday_number(std::string_view name);

// Fiscal week patterns: "4-4-5"/"445" 1, "4-5-4"/"454" 2, "5-4-4"/"544" 3, ignoring case.
std::optional<int> fiscal_type_code(std::string_view name);
// 1 "4-4-5", 2 "4-5-4", 3 "5-4-4".
std::string_view fiscal_type_name(int code);

} // namespace Vantrel::Table::Calendar
