// The calendar registry and the reading of stored period-calendar records.
#include "common/byte_stream.hpp"
#include "table/calendar/calendar_manager.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "table/calendar/stream_record.hpp"
#include "tests/table/calendar_test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;
using E = PeriodElement;
using Bytes = std::vector<std::uint8_t>;

namespace {
DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }

Bytes record(const PeriodCalendar &cal, std::uint32_t version) {
    MemoryRecordSink sink;
    cal.binary_write(sink, version);
    return sink.bytes();
}

std::shared_ptr<const PeriodCalendar> read_back(CalendarManager &manager, const Bytes &bytes, std::uint32_t version) {
    MemoryRecordSource source(bytes);
    auto cal = manager.binread_period_calendar(source, version);
    EXPECT_EQ(source.remaining(), 0u);
    return cal;
}
} // namespace

TEST(CalendarManager, RegistersTheRuleCalendars) {
    CalendarManager manager;
    EXPECT_EQ(&manager.lookup(Name("standard")), &manager.default_calendar());
    EXPECT_EQ(manager.lookup(Name("STANDARD")).name().text(), "Standard");
    EXPECT_EQ(manager.lookup(Name("iso 8601")).type().text(), "iso 8601");
    for (const char *month : {"february", "june", "december"})
        EXPECT_EQ(manager.lookup(Name(std::string("offset ") + month)).type().text(), std::string("offset ") + month);
    EXPECT_THROW_MESSAGE(manager.lookup(Name("Offset January")), VantrelError,
                         "Calendar lookup error - Offset January calendar does not exist");
    Calendar &retail = manager.add(Name("Retail"), Name("4-4-5"), true);
    EXPECT_EQ(&manager.add(Name("RETAIL"), Name("5-4-4"), true), &retail); // registered ones stay as they are
    EXPECT_EQ(retail.type().text(), "4-4-5");
    manager.add(Name("Other"), std::nullopt, true);
    manager.add(Name("retail"), std::nullopt, true);
    const auto recorded = manager.recorded_names();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].text(), "Other");
    EXPECT_EQ(recorded[1].text(), "retail");
    EXPECT_EQ(manager.new_custom_calendar().name().text(), "custom_calendar:0");
    EXPECT_EQ(manager.new_custom_calendar().name().text(), "custom_calendar:1");
}

TEST(CalendarManager, ReadsRuleCalendarRecords) {
    CalendarManager manager;
    // An offset record with month 2 names the constructor's "Offset February" calendar.
    const auto feb = read_back(manager, record(OffsetYearMonthPeriodCalendar(2), 3), 3);
    EXPECT_EQ(feb, manager.lookup(Name("Offset February")).lookup_period_calendar(E::YEAR_MONTH));
    // Offset January is created on first use, once.
    const auto jan = read_back(manager, record(OffsetYearQuarterPeriodCalendar(1), 4), 4);
    EXPECT_EQ(jan->describe(), "offset january year-quarter");
    EXPECT_EQ(read_back(manager, record(OffsetYearQuarterPeriodCalendar(1), 4), 4), jan);
    EXPECT_EQ(&manager.lookup(Name("offset january")), &manager.lookup(Name("OFFSET JANUARY")));
    const auto q = read_back(manager, record(StandardYearQuarterPeriodCalendar(), 6), 6);
    EXPECT_EQ(q, manager.default_calendar().lookup_period_calendar(E::YEAR_QUARTER));
    EXPECT_EQ(read_back(manager, record(Iso8601YearWeekPeriodCalendar(), 4), 4)->describe(), "iso 8601 year-week");
    // A stored format travels with the record.
    StandardYearMonthPeriodCalendar months;
    months.set_format("MM/YYYY");
    const auto read_months = read_back(manager, record(months, 4), 4);
    EXPECT_EQ(read_months->format(), "MM/YYYY");
    EXPECT_TRUE(read_months->equals(months));
}

TEST(CalendarManager, ReadsFiscalRecords) {
    Calendar source_calendar(Name("retail"), Name("4-5-4"));
    source_calendar.set_first_day_of_week(Name("monday"));
    source_calendar.set_fiscal_start(Name("february"), 3);
    source_calendar.set_fiscal_year_before(true);
    const auto week = source_calendar.lookup_period_calendar(E::YEAR_WEEK);
    CalendarManager manager;
    const auto read = read_back(manager, record(*week, 6), 6);
    EXPECT_TRUE(read->equals(*week));
    EXPECT_EQ(read->calendar_name(), "retail");
    EXPECT_EQ(read->period(ymd(2024, 6, 1)), week->period(ymd(2024, 6, 1)));
    EXPECT_EQ(manager.lookup(Name("Retail")).type().text(), "4-5-4");
    EXPECT_EQ(manager.lookup(Name("Retail")).week_offset(), 0);
}

TEST(CalendarManager, ReadsCustomRecordsIntoNewCalendars) {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years;
    for (int y = 2020; y <= 2025; ++y) {
        dates.push_back(ymd(y, 3, 1));
        years.push_back(y);
    }
    const auto table = std::make_shared<MemoryCalendarTable>(
        std::vector<MemoryCalendarTable::Column>{MemoryCalendarTable::date_column("date", dates),
                                                 MemoryCalendarTable::integer_column("year", years)},
        6);
    const RawCalendar custom("march years", table, E::YEAR);
    CalendarManager manager;
    const auto first = read_back(manager, record(custom, 6), 6);
    const auto second = read_back(manager, record(custom, 3), 3);
    EXPECT_EQ(first->calendar_name(), "custom_calendar:0");
    EXPECT_EQ(second->calendar_name(), "custom_calendar:1");
    EXPECT_EQ(manager.lookup(Name("custom_calendar:0")).lookup_period_calendar(E::YEAR), first);
    EXPECT_EQ(first->period(ymd(2022, 2, 28)).index(), 1);
    EXPECT_TRUE(first->equals(custom));
}

TEST(CalendarManager, RefusesBadRecords) {
    CalendarManager manager;
    const Bytes unknown_kind{30, 0};
    MemoryRecordSource a(unknown_kind);
    EXPECT_THROW_MESSAGE(manager.binread_period_calendar(a, 3), InternalError,
                         internal_text("Encountered an unknown CalendarType"));
    const Bytes kind_zero{0, 0};
    MemoryRecordSource b(kind_zero);
    EXPECT_THROW_MESSAGE(manager.binread_period_calendar(b, 3), InternalError,
                         internal_text("Encountered an unknown CalendarType"));
    const Bytes bad_month{5, 0, 13};
    MemoryRecordSource c(bad_month);
    EXPECT_THROW_MESSAGE(manager.binread_period_calendar(c, 3), InternalError, internal_text("Bad month offset"));
    const Bytes cut{3, 0, 9, 0, 0, 0, 'Y'};
    MemoryRecordSource d(cut);
    EXPECT_THROW(manager.binread_period_calendar(d, 4), VantrelError);
    // A never-written kind is still read.
    const Bytes old_quarter{21, 0};
    MemoryRecordSource e(old_quarter);
    EXPECT_EQ(manager.binread_period_calendar(e, 3)->describe(), "standard year-quarter");
}

TEST(CalendarManager, RecordsOnTheEngineStreams) {
    Calendar retail(Name("retail"), Name("445"));
    const auto month = retail.lookup_period_calendar(E::YEAR_MONTH);
    const auto table = std::make_shared<MemoryCalendarTable>(
        std::vector<MemoryCalendarTable::Column>{
            MemoryCalendarTable::date_column("date", {ymd(2024, 1, 1), ymd(2024, 7, 1), ymd(2025, 1, 1)}),
            MemoryCalendarTable::integer_column("year", {2024, 2024, 2025}),
            MemoryCalendarTable::integer_column("half", {1, 2, 1})},
        3);
    const RawCalendar halves("halves", table, E::YEAR_HALF);
    for (const auto format : {IO::Format::LOCAL, IO::Format::REMOTE}) {
        std::ostringstream out;
        {
            IO::StdSink sink(out);
            IO::OutputStream stream(sink, format);
            StreamRecordSink record_sink(stream);
            for (const PeriodCalendar *cal : {static_cast<const PeriodCalendar *>(month.get()),
                                              static_cast<const PeriodCalendar *>(&halves)}) {
                record_sink.begin_block(32768);
                cal->binary_write(record_sink, 6);
                record_sink.end_block();
            }
        }
        const std::string bytes = out.str();
        // From memory, and for the remote form also from a pipe, whose end is unknown.
        for (const bool piped : {false, true}) {
            if (piped && format == IO::Format::LOCAL) continue;
            IO::MemorySource memory(bytes.data(), bytes.data() + bytes.size());
            std::istringstream pipe(bytes);
            IO::StdSource from_pipe(pipe, IO::StdSource::NONE);
            IO::InputStream in(piped ? static_cast<IO::Source &>(from_pipe) : memory, format);
            EXPECT_EQ(in.remaining_limit().has_value(), !piped);
            CalendarManager manager;
            in.begin_block();
            const auto read_month = manager.binread_period_calendar(in, 6);
            in.end_block();
            in.begin_block();
            const auto read_halves = manager.binread_period_calendar(in, 6);
            in.end_block();
            EXPECT_TRUE(read_month->equals(*month)) << int(format) << piped;
            EXPECT_TRUE(read_halves->equals(halves)) << int(format) << piped;
            EXPECT_EQ(read_halves->period(ymd(2024, 8, 1)).index(), 1);
        }
    }
}

TEST(CalendarManager, OlderCalendarDescriptions) {
    struct Case { const char *text; const char *name; E element; };
    const Case cases[] = {
        {"Gregorian Month", "standard", E::YEAR_MONTH},
        {"gregorian quarter", "standard", E::YEAR_QUARTER},
        {"ISO8601 week", "iso 8601", E::YEAR_WEEK},
        {"Gregorian+3 Month", "offset october", E::YEAR_MONTH},
        {"gregorian+1 month", "offset december", E::YEAR_MONTH},
        {"gregorian+12 month", "offset january", E::YEAR_MONTH},
        {"gregorian+13 month", "gregorian+13 month", E::UNKNOWN_DEPRECATED},
        {"Retail", "Retail", E::UNKNOWN_DEPRECATED},
    };
    for (const auto &c : cases) {
        const auto [name, element] = parse_standard_calendar_name(Name(c.text));
        EXPECT_EQ(name.text(), c.name) << c.text;
        EXPECT_EQ(element, c.element) << c.text;
    }
    // Refusals carry their own texts, not the conversion's bare name.
    for (const char *text : {"gregorian+x month", "gregorian+ month", "GREGORIAN+- month"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_MESSAGE(parse_standard_calendar_name(Name(text)), std::invalid_argument, "invalid stoi argument");
    }
    for (const char *text : {"gregorian+99999999999 month", "gregorian+-2147483649 month"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_MESSAGE(parse_standard_calendar_name(Name(text)), std::out_of_range, "stoi argument out of range");
    }
    // Leading blanks and a sign are taken; the number ends at the first non-digit.
    EXPECT_EQ(parse_standard_calendar_name(Name("gregorian+ +2x month")).first.text(), "offset november");
    EXPECT_EQ(parse_standard_calendar_name(Name("gregorian+-2 month")).first.text(), "gregorian+-2 month");
}
