#include "table/calendar/custom_calendar.hpp"
#include "tests/table/calendar_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;
using E = PeriodElement;
using Column = MemoryCalendarTable::Column;

namespace {
DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }
PeriodIndexValue idx(std::int32_t i) { return PeriodIndexValue::from_index(i); }

// Months of a year-month table: first days and numbers, ending with a closing row.
struct MonthRows {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, months;
    void add(int y, int m) {
        dates.push_back(ymd(y, m, 1));
        years.push_back(y);
        months.push_back(m);
    }
};

std::shared_ptr<const CalendarTable> month_table(const MonthRows &rows, std::map<std::string, std::string> props = {},
                                                 const char *date_name = "Date", const char *year_name = "YEAR",
                                                 const char *month_name = "Month") {
    std::vector<Column> columns = {MemoryCalendarTable::date_column(date_name, rows.dates),
                                   MemoryCalendarTable::integer_column(year_name, rows.years, 2),
                                   MemoryCalendarTable::integer_column(month_name, rows.months, 1)};
    return std::make_shared<MemoryCalendarTable>(std::move(columns), static_cast<std::uint32_t>(rows.dates.size()),
                                                 std::move(props));
}

MonthRows months_2024() {
    MonthRows rows;
    for (int m = 1; m <= 12; ++m) rows.add(2024, m);
    rows.add(2025, 1); // closing row
    return rows;
}
} // namespace

TEST(CustomCalendar, MonthTableLookups) {
    const RawCalendar cal("company", month_table(months_2024()), E::YEAR_MONTH);
    EXPECT_EQ(cal.element(), E::YEAR_MONTH);
    EXPECT_EQ(cal.period(ymd(2024, 12, 31)).index(), 11);
    EXPECT_EQ(cal.period(ymd(2024, 1, 1)).index(), 0);
    EXPECT_THROW_MESSAGE(cal.period(ymd(2025, 1, 1)), CustomPeriodError, "Date 2025/01/01 not found in calendar company");
    EXPECT_THROW_MESSAGE(cal.period(ymd(2023, 12, 31)), CustomPeriodError,
                         "Date 2023/12/31 not found in calendar company");
    EXPECT_EQ(cal.offset(idx(11), E::YEAR_MONTH, 1).index(), 12);
    EXPECT_EQ(cal.last(idx(11), E::YEAR_MONTH), ymd(2024, 12, 31));
    EXPECT_EQ(cal.last(idx(11)), ymd(2024, 12, 31));
    EXPECT_THROW_MESSAGE(cal.offset(idx(12), E::YEAR_MONTH, 1), CustomPeriodError, "Period offset not found in calendar");
    EXPECT_EQ(cal.first(idx(4), E::YEAR), ymd(2024, 1, 1));
    EXPECT_EQ(cal.last(idx(4), E::YEAR), ymd(2024, 12, 31));
    EXPECT_EQ(cal.get(idx(4), E::YEAR_MONTH), 5);
    EXPECT_EQ(cal.get(idx(4), E::YEAR), 2024);
    EXPECT_EQ(cal.offset(idx(4), E::YEAR_MONTH, -4).index(), 0);
    EXPECT_THROW_MESSAGE(cal.offset(idx(4), E::YEAR_QUARTER, 1), VantrelError, "element not present");
    EXPECT_THROW_MESSAGE(cal.first(idx(4), E::MONTH), InternalError, internal_text("element not present"));
    EXPECT_EQ(cal.describe(), "custom year-month");
    EXPECT_EQ(cal.default_format(), "YYYY \\MMM");
    EXPECT_EQ(cal.calendar_name(), "company");
    EXPECT_EQ(cal.find_period(2024, -1, -1, -1, 7, -1).index(), 6);
    // A target the table lacks resolves to the last period before it...
    EXPECT_EQ(cal.find_period(2024, -1, -1, -1, 13, -1).index(), 11);
    // ...provided the table has rows on both sides of it.
    EXPECT_THROW_MESSAGE(cal.find_period(2023, -1, -1, -1, 5, -1), CustomPeriodError, "Period not found in calendar");
    EXPECT_THROW_MESSAGE(cal.find_period(2026, -1, -1, -1, 1, -1), CustomPeriodError, "Period not found in calendar");
}

TEST(CustomCalendar, MovingByYearsLandsOnTheLastPeriodBeforeAMissingOne) {
    MonthRows rows;
    for (int m = 1; m <= 12; ++m) rows.add(2024, m);
    rows.add(2025, 1);
    rows.add(2025, 2);
    rows.dates.push_back(ymd(2025, 3, 1)); // closing row numbered 2026 month 1
    rows.years.push_back(2026);
    rows.months.push_back(1);
    const RawCalendar cal("fy", month_table(rows), E::YEAR_MONTH);
    EXPECT_EQ(cal.offset(idx(2), E::YEAR, 1).index(), 13); // March 2024 + 1 year -> February 2025
    EXPECT_EQ(cal.offset(idx(13), E::YEAR, -1).index(), 1);
}

TEST(CustomCalendar, PropertiesGiveDisplayNameAndFormat) {
    const RawCalendar named("fy", month_table(months_2024(), {{"calendar_name", "Retail months"},
                                                               {"calendar_default_format", "YYYY-MM"}}),
                            E::YEAR_MONTH);
    EXPECT_EQ(named.describe(), "Retail months");
    EXPECT_EQ(named.default_format(), "YYYY-MM");
    // An empty default-format property falls back to the element's format.
    const RawCalendar year_only("fy", month_table(months_2024(), {{"calendar_default_format", ""}}), E::YEAR);
    EXPECT_EQ(year_only.default_format(), "YYYY");
    EXPECT_EQ(year_only.describe(), "custom year");
    EXPECT_FALSE(year_only.has_element(E::YEAR_MONTH));
}

TEST(CustomCalendar, SetupErrors) {
    struct Case {
        const char *what;
        std::function<void(MonthRows &)> spoil;
        const char *message;
    };
    const Case cases[] = {
        {"date not increasing", [](MonthRows &r) { r.dates[3] = r.dates[2]; },
         "Custom period calendar does not have strictly increasing dates"},
        {"closing date not increasing", [](MonthRows &r) { r.dates.back() = ymd(2024, 12, 1); },
         "Custom period calendar does not have strictly increasing dates"},
        {"negative month", [](MonthRows &r) { r.months[5] = -1; },
         "Custom period calendar does not have non-negative elements"},
        {"month goes down within a year", [](MonthRows &r) { r.months[5] = 2; },
         "Custom period calendar does not have hierarchical and sorted elements"},
        {"year goes down", [](MonthRows &r) { r.years[11] = 2023; },
         "Custom period calendar does not have hierarchical and sorted elements"},
    };
    for (const auto &c : cases) {
        MonthRows rows = months_2024();
        c.spoil(rows);
        SCOPED_TRACE(c.what);
        EXPECT_THROW_MESSAGE(RawCalendar("fy", month_table(rows), E::YEAR_MONTH), VantrelError, c.message);
    }
    // The closing row's elements are not checked.
    MonthRows rows = months_2024();
    rows.months.back() = -5;
    EXPECT_NO_THROW(RawCalendar("fy", month_table(rows), E::YEAR_MONTH));
    EXPECT_THROW_MESSAGE(RawCalendar("fy", month_table(months_2024(), {}, "Date", "YEAR", "period"), E::YEAR_MONTH),
                         VantrelError, "Unexpected calendar column \"period\"");
    EXPECT_THROW_MESSAGE(RawCalendar("fy", month_table(months_2024(), {}, "day", "year", "month"), E::YEAR_MONTH),
                         VantrelError, "Unexpected calendar column \"day\"");
    EXPECT_THROW_MESSAGE(RawCalendar("fy", month_table(months_2024(), {}, "year", "quarter", "month"), E::YEAR_MONTH),
                         VantrelError, "Invalid type for year column");
    EXPECT_THROW_MESSAGE(RawCalendar("fy", month_table(months_2024(), {}, "month", "quarter", "week"), E::MONTH),
                         VantrelError, "Invalid type for month column");
    const auto no_rows = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column("date", {}), MemoryCalendarTable::integer_column("year", {})},
        0);
    EXPECT_THROW_MESSAGE(RawCalendar("fy", no_rows, E::YEAR), VantrelError, "Custom period calendar has no rows");
    const auto no_date = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::integer_column("year", {2024, 2025})}, 2);
    EXPECT_THROW_MESSAGE(RawCalendar("fy", no_date, E::YEAR), VantrelError, "No date column found");
    const auto no_year = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column("date", {ymd(2024, 1, 1), ymd(2024, 2, 1)}),
                            MemoryCalendarTable::integer_column("month", {1, 2})},
        2);
    EXPECT_THROW_MESSAGE(RawCalendar("fy", no_year, E::UNKNOWN_DEPRECATED), VantrelError, "No year column found");
    const RawCalendar months_only("fy", no_year, E::MONTH);
    EXPECT_EQ(months_only.element(), E::MONTH);
    EXPECT_EQ(months_only.default_format(), "MMM");
    EXPECT_THROW_MESSAGE(months_only.last(idx(0)), InternalError, internal_text("element not present"));
}

TEST(CustomCalendar, StoredRecordRoundTrips) {
    for (std::uint32_t version : {3u, 4u, 6u}) {
        const RawCalendar cal("fy", month_table(months_2024(), {{"calendar_name", "Retail months"}}),
                              E::UNKNOWN_DEPRECATED);
        cal.set_format("YYYY M\\MM");
        MemoryRecordSink sink;
        cal.binary_write(sink, version);
        MemoryRecordSource source(sink.bytes());
        ASSERT_EQ(read_u16(source), 1);
        auto table = std::make_unique<WiredCalendarTable>(source, version);
        EXPECT_EQ(source.remaining(), 0u) << version;
        EXPECT_EQ(table->display_text(), "Retail months");
        EXPECT_EQ(table->format_text(), "YYYY M\\MM");
        const WiredCalendar wired("custom_calendar:0", std::move(table));
        EXPECT_EQ(wired.describe(), "Retail months");
        EXPECT_EQ(wired.element(), E::YEAR_MONTH);
        EXPECT_EQ(wired.specialized_default_format(), "YYYY \\MMM");
        EXPECT_EQ(wired.period(ymd(2024, 6, 15)).index(), 5);
        EXPECT_EQ(wired.table().column_name(1), "YEAR");
        EXPECT_TRUE(wired.equals(cal)) << version;
        MemoryRecordSink again;
        wired.binary_write(again, version);
        EXPECT_EQ(again.bytes(), sink.bytes()) << version;
    }
}

TEST(CustomCalendar, OldUnsignedDateColumnsAreRefused) {
    std::vector<Column> columns = {MemoryCalendarTable::date_column("date", {ymd(2024, 1, 1), ymd(2025, 1, 1)}),
                                   MemoryCalendarTable::integer_column("year", {2024, 2025})};
    columns[0].type_code = CalendarColumnCode::DATE | (2 << 3); // unsigned 4-byte
    const MemoryCalendarTable table(std::move(columns), 2);
    MemoryRecordSink sink;
    write_string(sink, "YYYY");
    write_string(sink, "");
    _binwrite_calendar_table(sink, table);
    MemoryRecordSource source(sink.bytes());
    EXPECT_THROW_MESSAGE(WiredCalendarTable(source, 4), VantrelError,
                         "Invalid date column type. If this ledra is built with an older version, please rebuild it.");
}

TEST(CustomCalendar, TruncatedRecordsAreRefused) {
    const RawCalendar cal("fy", month_table(months_2024()), E::YEAR_MONTH);
    MemoryRecordSink sink;
    cal.binary_write(sink, 4);
    const auto &bytes = sink.bytes();
    for (std::size_t cut = 2; cut < bytes.size(); ++cut) {
        MemoryRecordSource source(bytes.data(), cut);
        read_u16(source);
        EXPECT_THROW(WiredCalendarTable(source, 4), VantrelError) << cut;
    }
}

TEST(CustomCalendar, EqualityComparesTables) {
    const RawCalendar a("a", month_table(months_2024()), E::YEAR_MONTH);
    const RawCalendar b("b", month_table(months_2024()), E::YEAR_MONTH);
    EXPECT_TRUE(a.equals(b));
    MonthRows shifted = months_2024();
    shifted.dates[3] = ymd(2024, 4, 2);
    EXPECT_FALSE(a.equals(RawCalendar("a", month_table(shifted), E::YEAR_MONTH)));
    MonthRows longer = months_2024();
    longer.add(2025, 2);
    longer.years.back() = 2025;
    EXPECT_FALSE(a.equals(RawCalendar("a", month_table(longer), E::YEAR_MONTH))); // different row counts
    EXPECT_FALSE(a.equals(RawCalendar("a", month_table(months_2024()), E::YEAR)));
}

TEST(CustomCalendar, EnclosingPeriodsOfAThreeLevelTable) {
    // Two years of quarters and their months (counted within the quarter), ending with the
    // closing row of January 2026.
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years, quarters, months;
    for (int y = 2024; y <= 2026; ++y)
        for (int m = 1; m <= 12 && !(y == 2026 && m > 1); ++m) {
            dates.push_back(ymd(y, m, 1));
            years.push_back(y);
            quarters.push_back((m - 1) / 3 + 1);
            months.push_back((m - 1) % 3 + 1);
        }
    const auto table = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column("date", dates),
                            MemoryCalendarTable::integer_column("year", years, 8),
                            MemoryCalendarTable::integer_column("quarter", quarters, 1),
                            MemoryCalendarTable::integer_column("month", months, 2)},
        static_cast<std::uint32_t>(dates.size()));
    const RawCalendar cal("fy", table, E::UNKNOWN_DEPRECATED);
    EXPECT_EQ(cal.element(), E::YEAR_MONTH);
    EXPECT_EQ(cal.describe(), "custom year-quarter-month");
    const auto may_2025 = cal.period(ymd(2025, 5, 20));
    EXPECT_EQ(may_2025.index(), 16);
    EXPECT_EQ(cal.first(may_2025, E::YEAR_QUARTER), ymd(2025, 4, 1));
    EXPECT_EQ(cal.last(may_2025, E::YEAR_QUARTER), ymd(2025, 6, 30));
    EXPECT_EQ(cal.first(may_2025, E::YEAR), ymd(2025, 1, 1));
    EXPECT_EQ(cal.last(may_2025, E::YEAR), ymd(2025, 12, 31)); // the last year of the table
    EXPECT_EQ(cal.get(may_2025, E::YEAR_QUARTER), 2);
    EXPECT_EQ(cal.get(may_2025, E::YEAR_MONTH), 2);
    EXPECT_EQ(cal.offset(may_2025, E::YEAR_QUARTER, 2).index(), 22); // November 2025
    EXPECT_EQ(cal.offset(may_2025, E::YEAR, -1).index(), 4);          // May 2024
    EXPECT_EQ(cal.offset(may_2025, E::YEAR_MONTH, -5).index(), 11);   // December 2024
}

TEST(CustomCalendar, DuplicateRowsAndUnsortedTables) {
    // Equal rows name one period: the first of them.
    MonthRows rows;
    rows.add(2024, 1);
    rows.add(2024, 1);
    rows.add(2024, 2);
    rows.add(2024, 3); // closing row
    rows.dates[1] = ymd(2024, 1, 16);
    const RawCalendar dup("fy", month_table(rows), E::YEAR_MONTH);
    EXPECT_EQ(dup.period(ymd(2024, 1, 20)).index(), 0);
    EXPECT_EQ(dup.period(ymd(2024, 2, 20)).index(), 2);
    EXPECT_EQ(dup.offset(idx(0), E::YEAR_MONTH, 1).index(), 2); // the equal row lies inside the period

    // Without a year column the rows need not be sorted; a lookup scans from the first row
    // and stops at a row numbered above the target.
    const auto unsorted = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column(
                                "date", {ymd(2024, 3, 1), ymd(2024, 4, 1), ymd(2024, 5, 1), ymd(2024, 6, 1)}),
                            MemoryCalendarTable::integer_column("month", {3, 1, 2, 4})},
        4);
    const RawCalendar months("m", unsorted, E::MONTH);
    EXPECT_EQ(months.period(ymd(2024, 3, 9)).index(), 0);
    EXPECT_THROW_MESSAGE(months.period(ymd(2024, 4, 9)), CustomPeriodError, "Period not found in calendar");

    // A row without a date is refused.
    MonthRows nulls = months_2024();
    nulls.dates[0] = DateValue::null();
    EXPECT_THROW_MESSAGE(RawCalendar("fy", month_table(nulls), E::YEAR_MONTH), VantrelError,
                         "Custom period calendar has a row without a date");
}
