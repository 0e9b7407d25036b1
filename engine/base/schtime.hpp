// Calendar date and time of day in a small record, the current local time, and its texts.
#pragma once

#include <cstdint>

namespace Vantrel::Base {

struct err_obj;

struct schtime_value {
    std::int16_t year;   // the full year; -1: no year
    std::int16_t month;  // 0 to 11
    std::int16_t day;    // day of the month counted from 0
    std::int16_t weekday; // 0 (Sunday) to 6
    // the time part
    std::int16_t hour;
    std::int16_t minute;
    std::int16_t second;
    std::int16_t millisecond;
};

struct schtime_time_part {
    std::int16_t hour;
    std::int16_t minute;
    std::int16_t second;
    std::int16_t millisecond;
};

// Selector: upper 16 bits the date style, lower 16 bits the time style.
enum schtime_style : std::uint32_t {
    SCHTIME_DATE_YMD_SLASH = 0x00000,  // 2026/04/21
    SCHTIME_DATE_LONG = 0x10000,       // April 21, 2026
    SCHTIME_DATE_SHORT_MONTH = 0x20000, // Apr 21, 2026
    SCHTIME_DATE_YMD_DASH = 0x40000,   // 2026-04-21
    SCHTIME_DATE_MDY_SLASH = 0x80000,  // 04/21/2026
    SCHTIME_TIME_HMS = 0,              // 09:05:07
    SCHTIME_TIME_HMS_MS = 1,           // 09:05:07.042
    SCHTIME_TIME_SHORT = 2,            // 9:05:07, or 9:05 at second 0
    SCHTIME_TIME_12H = 3,              // 9:05:07 AM
};

// Fills the record with the current local date and time. Returns 0.
int schtime_now(schtime_value *record);
// Each returns 0 and a new text (free with std::free), or an error number: 1053 for a style or
// month outside the tables, 1001 when memory runs out (-1 without an error object).
int schtime_format_date(char **out_text, const schtime_value *record, std::uint32_t selector, err_obj *err);
int schtime_format_time(char **out_text, const schtime_time_part *time, std::uint32_t style, err_obj *err);
int schtime_format(char **out_text, const schtime_value *record, std::uint32_t selector, err_obj *err);
int schtime_month_name(char **out_text, int month, std::uint32_t selector, err_obj *err);
void schtime_copy(schtime_value *destination, const schtime_value *source);
// The time part of a record.
schtime_time_part schtime_time_of(const schtime_value *record);

} // namespace Vantrel::Base
