// Run-time functions that build dates and datetimes from texts and numbers, write dates,
// datetimes, periods and durations as text, and draw random numbers. Parsers are made per call
// from the format (an empty format selects the default one) with two-digit years read as
// 1900 .. 1999.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <cstdint>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

// Null for a null or empty text; unknown after the logged "Bad date format "<format>": ..." or
// "Cannot parse date "<text>"[ in column "<column>"]: ...".
std::int32_t date_parse_vantrel(const Logger *logger, RowIndex row, std::int32_t column, const char *text,
                                const char *format, const char *column_name);
std::int64_t datetime_parse_vantrel(const Logger *logger, RowIndex row, std::int32_t column, const char *text,
                                    const char *format);
// The date of a year (1400 .. 9999), month and day; the numbers are checked as given, before any
// narrowing. Unknown when a part is unknown, null when one is null; unknown after the logged
// "Date error: ...".
std::int32_t date_vantrel(const Logger *logger, RowIndex row, std::int32_t column, std::int64_t year,
                          std::int64_t month, std::int64_t day);
// The date plus seconds after its midnight (negative seconds reach back into earlier days).
std::int64_t datetime_vantrel(const Logger *logger, RowIndex row, std::int32_t column, std::int32_t date,
                              std::int32_t seconds);
const char *format_date_vantrel(const Vantrel::Env *env, RowIndex row, std::int32_t column, StringAllocations *record,
                                std::int32_t date, const char *format);
const char *format_datetime_vantrel(const Vantrel::Env *env, RowIndex row, std::int32_t column, StringAllocations *record,
                                    std::int64_t datetime, const char *format);
const char *format_period_vantrel(const Vantrel::Env *env, RowIndex row, std::int32_t column, StringAllocations *record,
                                  std::uint64_t period_calendar, std::int32_t period, const char *format);
// A duration read from the text by a pattern of d (days), h, m and s fields and separators,
// written as "[-]h:mm:ss"; null for a null or empty text or a negative field.
const char *format_time_vantrel(const Vantrel::Env *env, RowIndex row, std::int32_t column, StringAllocations *record,
                                const char *text, const char *format);
// The digit reader of format_time_vantrel: skips white space; with width 0 an optional "-" and all
// following digits, else at most width digits. The cursor moves past what was read.
std::int32_t read_time_field(std::string_view text, std::size_t &cursor, std::size_t width);
// "HH:MM:SS" of the datetime's time of day.
const char *time_string_vantrel(const Vantrel::Env *env, StringAllocations *record, std::int64_t datetime);
// A double in [0, 1) with 53 random bits from the process-wide generator.
double random_vantrel();

} // namespace Vantrel::ExpressionSemantics
