// The precomputed day table: the Gregorian year, month and day of each of the 21,900
// consecutive days from 2000-01-01 (day number 0) through 2059-12-16 (day number 21,899).
// Period calendars read it as a fast path when they turn a day number into a period and
// convert day numbers outside it arithmetically, with the same result.
#pragma once

#include <cstdint>
#include <vector>

namespace Vantrel::Table::Calendar {

struct DayTableEntry {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};
static_assert(sizeof(DayTableEntry) == 4);

// Built once by a static initialiser before main and emptied again during exit processing.
// Between the two it never changes and is read from any thread without locking. A reader
// that runs while it is empty (early static initialisation, late exit processing) simply
// takes the arithmetic way.
extern std::vector<DayTableEntry> day_table;

// The number of entries the table is built with (60 x 365).
inline constexpr std::uint32_t DAY_TABLE_DAYS = 21900;

// Gregorian year and month of a day number, by the table's lookup rule: the sign is tested
// first, then the day against the table's live size; outside it (or while it is empty) the
// day number is converted arithmetically through the Gregorian calendar.
struct YearMonth {
    std::uint16_t year;
    std::uint8_t month;
};

// The arithmetic way alone (years 1400..9999); the null and unknown date values raise the
// date value's InternalErrors ("null date value", "unknown date value").
YearMonth year_month_by_arithmetic(std::int32_t day_number);

inline YearMonth year_month_of_day(std::int32_t day_number) {
    const DayTableEntry *entries = day_table.data();
    const std::size_t count = day_table.size();
    if (day_number >= 0 && static_cast<std::uint32_t>(day_number) < count) {
        const DayTableEntry &entry = entries[day_number];
        return {entry.year, entry.month};
    }
    return year_month_by_arithmetic(day_number);
}

} // namespace Vantrel::Table::Calendar
