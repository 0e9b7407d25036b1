#include "table/calendar/day_table.hpp"

#include "table/calendar/gregorian.hpp"

#include <cstdlib>

namespace Vantrel::Table::Calendar {

// Constant-initialised (empty) before any dynamic initialisation, so readers that run
// earlier see an empty table.
std::vector<DayTableEntry> day_table;

YearMonth year_month_by_arithmetic(std::int32_t day_number) {
    const auto ymd = gregorian_of_day(day_number).year_month_day();
    return {static_cast<std::uint16_t>(ymd.year), static_cast<std::uint8_t>(ymd.month)};
}

namespace {

void release_day_table() {
    // Frees the block and leaves the vector with null start, end and capacity.
    std::vector<DayTableEntry>().swap(day_table);
}

struct DayTableBuilder {
    DayTableBuilder() {
        std::vector<DayTableEntry> entries;
        entries.reserve(DAY_TABLE_DAYS);
        // Step one day at a time from 2000-01-01 through the civil calendar.
        int year = 2000;
        int month = 1;
        int day = 1;
        for (std::uint32_t i = 0; i < DAY_TABLE_DAYS; ++i) {
            entries.push_back({static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                               static_cast<std::uint8_t>(day)});
            if (++day > days_in_month(year, month)) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
        }
        // One block of exactly the entries: capacity equals size.
        std::vector<DayTableEntry> exact(entries.begin(), entries.end());
        day_table.swap(exact);
        (void)std::atexit(release_day_table);
    }
};

const DayTableBuilder day_table_builder;

} // namespace

} // namespace Vantrel::Table::Calendar
