// Calendar run-time functions: extraction of date and period parts, periods of dates, weekdays
// and ages; offsets of dates, datetimes and periods; first and last days of intervals.
//
// Calendars and period calendars travel as their addresses in a 64-bit integer (they are shared
// and read-only while expressions run). Dates, periods and datetimes use the encodings of
// runtime_values.hpp. The interpreter calls these functions with NO_ROW and NO_COLUMN; errors that
// a function lets escape reach the interpreter's caller (and are kept by a callback-table entry).
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include "table/calendar/calendar.hpp"

#include <array>
#include <cstdint>

namespace Vantrel::ExpressionSemantics {

using Calendar = Table::Calendar::Calendar;
using PeriodCalendar = Table::Calendar::PeriodCalendar;

// The address of a calendar or period calendar as compiled code passes it, and back.
inline std::uint64_t address_of(const Calendar &calendar) { return reinterpret_cast<std::uintptr_t>(&calendar); }
inline std::uint64_t address_of(const PeriodCalendar &calendar) { return reinterpret_cast<std::uintptr_t>(&calendar); }
inline const Calendar *calendar_at(std::uint64_t address) { return reinterpret_cast<const Calendar *>(address); }
inline const PeriodCalendar *period_calendar_at(std::uint64_t address) {
    return reinterpret_cast<const PeriodCalendar *>(address);
}

// ---- Extraction, periods, weekdays and ages ----

// The month (1-12) of each day number 0 .. 13879 (2000-01-01 .. 2037-12-31).
inline constexpr std::int32_t MONTH_TABLE_DAYS = 13880;
extern const std::array<std::uint8_t, MONTH_TABLE_DAYS> extract_month_table;
// The day numbers of 1 January 2000 .. 2037.
extern const std::array<std::uint16_t, 38> extract_year_table;
// [code][month]: the half (code 2), tertile (3), quarter (4) or month (5) of a month 1..12.
extern const std::array<std::array<std::uint8_t, 13>, 6> extract_part_of_month;

// The rest of date_extract_vantrel_fast, out of line.
std::int16_t _date_extract_slow(std::int32_t date, std::uint8_t code);

// The part of a date by interval code (1 year, 2 half, 3 tertile, 4 quarter, 5 month, 6 ISO week,
// 7 day of the month, 8 day of the year): -32767 for the null date, -32768 for an ISO week outside
// the date range and for any other code (after a report on standard error). Half, tertile,
// quarter and month of 2000 .. 2037 take one table read.
inline std::int16_t date_extract_vantrel_fast(std::int32_t date, std::uint8_t code) {
    if (static_cast<std::uint32_t>(date) < static_cast<std::uint32_t>(MONTH_TABLE_DAYS) &&
        static_cast<std::uint8_t>(code - 2) < 4)
        return extract_part_of_month[code][extract_month_table[static_cast<std::uint32_t>(date)]];
    return _date_extract_slow(date, code);
}

// By interval word: -32768 for a null or empty word (tested first) and, after the log line
// "Unknown interval "<word>"", for a word that names no interval; -32767 for the null date.
std::int16_t date_extract_vantrel(const Logger *logger, RowIndex row, std::int32_t column, std::int32_t date,
                                  const char *interval);
// In a calendar: "day" and "year_day" count days within the calendar's month or year, other words
// the element "year" or "year-<word>" of the calendar's finest period calendar.
std::int16_t date_extract_vantrel_calendar(const Logger *logger, RowIndex row, std::int32_t column,
                                           std::int32_t date, const char *interval, std::uint64_t calendar);
// The 1-based day of the date within its period of the period calendar.
std::int16_t date_extract_vantrel_calendar_pc(const Logger *logger, RowIndex row, std::int32_t column,
                                              std::int32_t date, std::uint64_t period_calendar);
// The number of an element of the date's period of the period calendar.
std::int16_t date_extract_vantrel_calendar_pe_pc(const Logger *logger, RowIndex row, std::int32_t column,
                                                 std::int32_t date, std::uint8_t element,
                                                 std::uint64_t period_calendar);
std::int16_t period_extract_vantrel_fast(std::uint64_t period_calendar, std::int32_t period, std::uint8_t element);
// By word ("year", "half", "tertile", "quarter", "month", "week"): -32767 for a null or empty word
// or the null period.
std::int16_t period_extract_vantrel(const Logger *logger, RowIndex row, std::int32_t column,
                                    std::uint64_t period_calendar, std::int32_t period, const char *interval);
// The period that contains the date.
std::int32_t period_vantrel(const Logger *logger, RowIndex row, std::int32_t column, std::uint64_t period_calendar,
                            std::int32_t date);
// A period read from text in the given format, or in the period calendar's format when
// format_given is 0; two-digit years are 1900 .. 1999.
std::int32_t period_parse_vantrel(const Logger *logger, RowIndex row, std::int32_t column,
                                  std::uint64_t period_calendar, const char *text, const char *format,
                                  const char *column_name, std::int8_t format_given);
// 1 for the first day of the calendar's week .. 7 for the last; 255 for the null date, 254 after a
// logged error.
std::uint8_t weekday_vantrel(const Vantrel::Env *env, const char *origin, RowIndex row, std::int32_t column,
                             std::int32_t date, std::uint64_t calendar);
// Whole years from the birth date to the date in the calendar (never below 0); 0xFFFFFFFF when a
// date is null.
std::uint32_t age_vantrel_calendar(std::int32_t birth_date, std::int32_t date, std::uint64_t calendar);

// ---- Offsets ----

// Null count of the offset functions.
inline constexpr std::int32_t COUNT_NULL = static_cast<std::int32_t>(0x80000001u);

std::int32_t date_offset_vantrel(const Logger *logger, RowIndex row, std::int32_t column, std::int32_t date,
                                 const char *interval, std::int32_t n);
std::int32_t date_offset_vantrel_fast(const Logger *logger, RowIndex row, std::int32_t column, std::int32_t date,
                                      std::uint8_t code, std::int32_t n);
std::int32_t date_offset_vantrel_calendar(const Logger *logger, RowIndex row, std::int32_t column,
                                          std::int32_t date, const char *interval, std::int32_t n,
                                          std::uint64_t calendar);
std::int64_t datetime_offset_vantrel(const Logger *logger, RowIndex row, std::int32_t column,
                                     std::int64_t datetime, const char *interval, std::int32_t n);
std::int64_t datetime_offset_vantrel_fast(const Logger *logger, RowIndex row, std::int32_t column,
                                          std::int64_t datetime, std::uint8_t code, std::int32_t n);
std::int32_t period_offset_vantrel(const Logger *logger, RowIndex row, std::int32_t column,
                                   std::uint64_t period_calendar, std::int32_t period, const char *interval,
                                   std::int32_t n);
std::int32_t period_offset_vantrel_fast(const Logger *logger, RowIndex row, std::int32_t column,
                                        std::uint64_t period_calendar, std::int32_t period, std::uint8_t element,
                                        std::int32_t n);

// ---- First and last days of intervals (weeks run from Sunday to Saturday) ----

std::int32_t period_start_vantrel_fast(const Logger *logger, const char *origin, RowIndex row, std::int32_t column,
                                       std::int32_t date, std::uint8_t code);
std::int32_t period_end_vantrel_fast(const Logger *logger, const char *origin, RowIndex row, std::int32_t column,
                                     std::int32_t date, std::uint8_t code);
std::int32_t period_start_vantrel(const Logger *logger, const char *origin, RowIndex row, std::int32_t column,
                                  std::int32_t date, const char *interval);
std::int32_t period_end_vantrel(const Logger *logger, const char *origin, RowIndex row, std::int32_t column,
                                std::int32_t date, const char *interval);
std::int32_t period_start_vantrel_calendar(const Logger *logger, const char *origin, RowIndex row,
                                           std::int32_t column, std::int32_t date, const char *interval,
                                           std::uint64_t calendar);
std::int32_t period_end_vantrel_calendar(const Logger *logger, const char *origin, RowIndex row,
                                         std::int32_t column, std::int32_t date, const char *interval,
                                         std::uint64_t calendar);
std::int32_t period_start_vantrel_pc_fast(const Logger *logger, const char *origin, RowIndex row,
                                          std::int32_t column, std::uint64_t period_calendar, std::int32_t period,
                                          std::uint8_t code);
std::int32_t period_end_vantrel_pc_fast(const Logger *logger, const char *origin, RowIndex row,
                                        std::int32_t column, std::uint64_t period_calendar, std::int32_t period,
                                        std::uint8_t code);
std::int32_t period_start_vantrel_pc(const Logger *logger, const char *origin, RowIndex row, std::int32_t column,
                                     std::uint64_t period_calendar, std::int32_t period, const char *interval);
std::int32_t period_end_vantrel_pc(const Logger *logger, const char *origin, RowIndex row, std::int32_t column,
                                   std::uint64_t period_calendar, std::int32_t period, const char *interval);

} // namespace Vantrel::ExpressionSemantics
