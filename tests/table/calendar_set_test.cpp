// Calendar sets: kinds from names and types, their period calendars, formats, week starts,
// calendar tables, file-backed custom calendars and date moves.
#include "table/calendar/calendar.hpp"
#include "table/calendar/calendar_file_finder.hpp"
#include "table/calendar/calendar_names.hpp"
#include "tests/table/calendar_test_support.hpp"
#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;
using E = PeriodElement;
using Column = MemoryCalendarTable::Column;
namespace fs = std::filesystem;

namespace {
DateValue ymd(int y, int m, int d) { return DateValue::from_date_internal(y, m, d); }

std::shared_ptr<const CalendarTable> month_table(int first_year = 2024, int years = 1) {
    std::vector<DateValue> dates;
    std::vector<std::int64_t> ys, ms;
    for (int y = first_year; y < first_year + years; ++y)
        for (int m = 1; m <= 12; ++m) {
            dates.push_back(ymd(y, m, 1));
            ys.push_back(y);
            ms.push_back(m);
        }
    dates.push_back(ymd(first_year + years, 1, 1));
    ys.push_back(first_year + years);
    ms.push_back(1);
    return std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column("date", dates),
                            MemoryCalendarTable::integer_column("year", ys),
                            MemoryCalendarTable::integer_column("month", ms)},
        static_cast<std::uint32_t>(dates.size()));
}

// A calendar table opener that counts its calls and hands out one table.
struct CountingOpener {
    std::shared_ptr<const CalendarTable> table;
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::vector<std::string> *paths = nullptr;
    CalendarTableOpener opener() const {
        return [table = table, calls = calls](const std::string &) {
            ++*calls;
            return table;
        };
    }
};
} // namespace

TEST(CalendarSet, KindFromName) {
    struct Case { const char *name; const char *type; };
    const Case cases[] = {
        {"Standard", "standard"},          {"ISO 8601", "iso 8601"},        {"iso 8601", "iso 8601"},
        {"Offset February", "offset february"}, {"OFFSET\tjuly", "offset july"},
        {"Offset  February", "custom"},    // two blanks make an empty part
        {"Offset Feb", "custom"},          {"Retail", "custom"}, {"offset july x", "custom"},
        {"445", "custom"},                 {"", "custom"},
    };
    for (const auto &c : cases) EXPECT_EQ(calendar_type_for_name(Name(c.name)).text(), c.type) << c.name;
}

TEST(CalendarSet, PeriodCalendarsOfEachKind) {
    const Calendar standard(Name("Standard"));
    EXPECT_EQ(standard.week_offset(), 1);
    for (E e : {E::YEAR, E::YEAR_HALF, E::YEAR_TERTILE, E::YEAR_QUARTER, E::YEAR_MONTH})
        EXPECT_EQ(standard.lookup_period_calendar(e)->element(), e);
    EXPECT_THROW_MESSAGE(standard.lookup_period_calendar(E::YEAR_WEEK), VantrelError,
                         "Period calendar \"Standard\" lookup error - specified period-type \"year-week\" does not exist");
    const Calendar iso(Name("ISO 8601"));
    EXPECT_EQ(iso.week_offset(), 0);
    EXPECT_EQ(iso.lookup_period_calendar(E::YEAR_WEEK)->describe(), "iso 8601 year-week");
    const Calendar offset(Name("Offset July"));
    EXPECT_EQ(offset.lookup_period_calendar(E::YEAR_QUARTER)->describe(), "offset july year-quarter");
    EXPECT_EQ(offset.period_of_date(ymd(2020, 8, 15), E::YEAR_QUARTER).index(), 84);
    EXPECT_EQ(offset.year_of_period(PeriodIndexValue::from_index(21)), 2021);
    const Calendar custom(Name("Retail"));
    EXPECT_TRUE(custom.is_custom());
    EXPECT_FALSE(custom.has_period_calendar(E::YEAR));
}

TEST(CalendarSet, ExplicitTypes) {
    Calendar a(Name("retail"), Name("445"));
    Calendar b(Name("retail"), Name("4-4-5"));
    for (E e : {E::YEAR, E::YEAR_HALF, E::YEAR_QUARTER, E::YEAR_MONTH, E::YEAR_WEEK})
        EXPECT_TRUE(a.lookup_period_calendar(e)->equals(*b.lookup_period_calendar(e))) << int(e);
    EXPECT_FALSE(a.has_period_calendar(E::YEAR_TERTILE));
    EXPECT_EQ(a.lookup_period_calendar(E::YEAR)->calendar_name(), "retail");
    EXPECT_THROW_MESSAGE(Calendar(Name("x"), Name("offset foo")), VantrelError,
                         "Invalid Offset from Calendar \"x\" type \"offset foo\"");
    EXPECT_THROW_MESSAGE(Calendar(Name("x"), Name("weird")), VantrelError,
                         "Unknown calendar type for Calendar \"x\" type \"weird\"");
    EXPECT_THROW_MESSAGE(Calendar(Name("x"), Name("offset july extra")), VantrelError,
                         "Unknown calendar type for Calendar \"x\" type \"offset july extra\"");
    EXPECT_EQ(Calendar(Name("x"), Name("Offset March")).lookup_period_calendar(E::YEAR)->calendar_name(), "offset march");
}

TEST(CalendarSet, FiscalConfigurationReachesEveryFiscalPeriodCalendar) {
    Calendar retail(Name("retail"), Name("5-4-4"));
    retail.set_first_day_of_week(Name("Monday"));
    retail.set_fiscal_start(Name("february"), 1);
    retail.set_fiscal_year_before(true);
    EXPECT_EQ(retail.week_offset(), 0);
    for (E e : {E::YEAR, E::YEAR_HALF, E::YEAR_QUARTER, E::YEAR_MONTH, E::YEAR_WEEK}) {
        const auto &fiscal = dynamic_cast<const FiscalPeriodCalendar &>(*retail.lookup_period_calendar(e));
        EXPECT_EQ(fiscal.start_day_of_week(), 2);
        EXPECT_EQ(fiscal.start_month(), 2);
        EXPECT_TRUE(fiscal.year_before());
    }
    EXPECT_THROW_MESSAGE(retail.set_first_day_of_week(Name("sun")), VantrelError, "Unknown weekday \"sun\" encountered");
    EXPECT_EQ(retail.week_offset(), 0);
    Calendar standard(Name("Standard"));
    standard.set_first_day_of_week(Name("saturday"));
    EXPECT_EQ(standard.week_offset(), -5);
}

TEST(CalendarSet, ARefusedFiscalStartLeavesTheCalendarAsItWas) {
    Calendar retail(Name("retail"), Name("4-4-5"));
    retail.set_fiscal_start(Name("October"), 1);
    const DateValue day = DateValue::from_date_internal(2025, 3, 15);
    std::vector<PeriodIndexValue> before;
    for (E e : {E::YEAR, E::YEAR_HALF, E::YEAR_QUARTER, E::YEAR_MONTH, E::YEAR_WEEK})
        before.push_back(retail.lookup_period_calendar(e)->period(day));
    struct Case { const char *month; std::int32_t day; const char *message; };
    const Case cases[] = {
        {"February", 30, "start-day 30 out of bounds for start-month February"},
        {"february", 29, "start-day 29 out of bounds for start-month february"},
        {"April", 0, "start-day 0 out of bounds for start-month April"},
        {"Febtober", 1, "Unknown month name 'Febtober' for start of fiscal year."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_THROW_MESSAGE(retail.set_fiscal_start(Name(c.month), c.day), VantrelError, c.message);
        std::size_t i = 0;
        for (E e : {E::YEAR, E::YEAR_HALF, E::YEAR_QUARTER, E::YEAR_MONTH, E::YEAR_WEEK}) {
            const auto &fiscal = dynamic_cast<const FiscalPeriodCalendar &>(*retail.lookup_period_calendar(e));
            EXPECT_EQ(fiscal.start_month(), 10) << int(e);
            EXPECT_EQ(fiscal.start_day(), 1) << int(e);
            EXPECT_EQ(fiscal.period(day), before[i++]) << int(e);
        }
    }
    // A single fiscal period calendar refuses in the same way and keeps its start.
    FiscalYearMonthPeriodCalendar month("retail", "4-4-5");
    month.set_fiscal_start("October", 1);
    EXPECT_THROW_MESSAGE(month.set_fiscal_start("February", 30), VantrelError,
                         "start-day 30 out of bounds for start-month February");
    EXPECT_EQ(month.start_month(), 10);
    EXPECT_EQ(month.start_day(), 1);
    // The last day of a month is accepted (February counts 28).
    retail.set_fiscal_start(Name("February"), 28);
    EXPECT_EQ(dynamic_cast<const FiscalPeriodCalendar &>(*retail.lookup_period_calendar(E::YEAR)).start_month(), 2);
}

TEST(CalendarSet, PeriodFormats) {
    Calendar standard(Name("Standard"));
    standard.set_period_format(E::YEAR_QUARTER, "QQ/YYYY");
    EXPECT_EQ(standard.lookup_period_calendar(E::YEAR_QUARTER)->format(), "QQ/YYYY");
    standard.set_period_format(E::YEAR_QUARTER, "YYYY-QQ");
    EXPECT_EQ(standard.lookup_period_calendar(E::YEAR_QUARTER)->format(), "YYYY-QQ");
    // A format recorded before a period calendar arrives is stored in it when it is filed.
    Calendar custom(Name("Retail"));
    custom.set_period_format(E::YEAR_MONTH, "YYYY.MM");
    custom.set_period_format(E::YEAR_MONTH, "ignored, the first recorded text stays");
    custom.add_table_calendar(Name("Year-Month"), month_table());
    EXPECT_EQ(custom.lookup_period_calendar(E::YEAR_MONTH)->format(), "YYYY.MM");
    // The first calendar filed for an element stays.
    const auto first = custom.lookup_period_calendar(E::YEAR_MONTH);
    custom.add_table_calendar(Name("year-month"), month_table(2030));
    EXPECT_EQ(custom.lookup_period_calendar(E::YEAR_MONTH), first);
    EXPECT_THROW(custom.add_table_calendar(Name("months"), month_table()), VantrelError);
}

TEST(CalendarSet, LoadCalendarTable) {
    const auto week_table = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column("Date", {ymd(2024, 1, 1), ymd(2024, 1, 8), ymd(2024, 1, 15)}),
                            MemoryCalendarTable::integer_column("Year", {2024, 2024, 2024}),
                            MemoryCalendarTable::integer_column("Week", {1, 2, 3}, 1)},
        3);
    Calendar weeks(Name("weeks"));
    weeks.load_calendar_table(week_table);
    EXPECT_TRUE(weeks.has_period_calendar(E::YEAR));
    EXPECT_TRUE(weeks.has_period_calendar(E::WEEK));
    EXPECT_TRUE(weeks.has_period_calendar(E::YEAR_WEEK));
    EXPECT_FALSE(weeks.has_period_calendar(E::YEAR_MONTH));
    EXPECT_EQ(weeks.period_of_date(ymd(2024, 1, 10), E::YEAR_WEEK).index(), 1);

    const auto half_table = std::make_shared<MemoryCalendarTable>(
        std::vector<Column>{MemoryCalendarTable::date_column("date", {ymd(2024, 1, 1), ymd(2024, 7, 1)}),
                            MemoryCalendarTable::integer_column("half", {1, 2})},
        2);
    Calendar halves(Name("halves"));
    halves.load_calendar_table(half_table);
    EXPECT_TRUE(halves.has_period_calendar(E::HALF));
    EXPECT_FALSE(halves.has_period_calendar(E::YEAR_HALF));
    EXPECT_FALSE(halves.has_period_calendar(E::YEAR));

    Column text_month = MemoryCalendarTable::integer_column("month", {1, 2});
    text_month.type_code = 128 | (2 << 3); // a string column
    Calendar bad(Name("bad"));
    EXPECT_THROW_MESSAGE(bad.load_calendar_table(std::make_shared<MemoryCalendarTable>(
                             std::vector<Column>{MemoryCalendarTable::date_column("date", {ymd(2024, 1, 1), ymd(2024, 2, 1)}),
                                                 text_month},
                             2)),
                         VantrelError, "Column month has wrong type.");
    EXPECT_THROW_MESSAGE(bad.load_calendar_table(std::make_shared<MemoryCalendarTable>(
                             std::vector<Column>{MemoryCalendarTable::integer_column("year", {2024})}, 1)),
                         VantrelError, "No date column found");
    EXPECT_THROW_MESSAGE(bad.load_calendar_table(std::make_shared<MemoryCalendarTable>(
                             std::vector<Column>{MemoryCalendarTable::integer_column("Fiscal Year", {2024})}, 1)),
                         VantrelError, "Unexpected calendar column \"Fiscal Year\"");
}

TEST(CalendarSet, StandardOffset) {
    struct Case { DateValue from; E element; std::int32_t count; DateValue to; };
    const Case cases[] = {
        {ymd(2024, 1, 31), E::YEAR_MONTH, 1, ymd(2024, 2, 29)},
        {ymd(2024, 2, 29), E::YEAR, 1, ymd(2025, 2, 28)},
        {ymd(2024, 4, 30), E::YEAR_MONTH, 1, ymd(2024, 5, 31)},
        {ymd(2024, 2, 28), E::YEAR, 1, ymd(2025, 2, 28)},
        {ymd(2023, 2, 28), E::YEAR, 1, ymd(2024, 2, 29)}, // a month end stays a month end
        {ymd(2024, 3, 30), E::MONTH, -1, ymd(2024, 2, 29)},
        {ymd(2024, 5, 15), E::YEAR_QUARTER, -2, ymd(2023, 11, 15)},
        {ymd(2024, 5, 15), E::TERTILE, 3, ymd(2025, 5, 15)},
        {ymd(2024, 8, 31), E::HALF, 1, ymd(2025, 2, 28)},
        {ymd(2024, 12, 30), E::YEAR_WEEK, 1, ymd(2025, 1, 6)},
        {ymd(2024, 1, 1), E::WEEK, -1, ymd(2023, 12, 25)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Calendar::standard_offset(c.from, c.element, c.count), c.to) << c.from.to_string() << " " << int(c.element);
    EXPECT_THROW_MESSAGE(Calendar::standard_offset(ymd(2024, 1, 1), E::UNKNOWN_DEPRECATED, 1), InternalError,
                         internal_text("Unknown Element for Offset"));
    EXPECT_THROW_MESSAGE(Calendar::standard_offset(ymd(9999, 12, 1), E::YEAR_MONTH, 1), DateTimeParseError,
                         "Date out of range");
    const Calendar standard(Name("Standard"));
    EXPECT_EQ(standard.offset_date(ymd(2024, 1, 31), E::YEAR_MONTH, 1), ymd(2024, 2, 29));
}

TEST(CalendarSet, CustomOffsetDate) {
    Calendar custom(Name("Retail"));
    EXPECT_THROW_MESSAGE(custom.offset_date(ymd(2024, 1, 31), E::YEAR_MONTH, 1), VantrelError,
                         "Can't perform a custom offset in calendar \"Retail\" if there is no year or year-* calendar");
    custom.load_calendar_table(month_table(2024, 2));
    EXPECT_EQ(custom.finest_period_calendar()->element(), E::YEAR_MONTH);
    EXPECT_EQ(custom.offset_date(ymd(2024, 1, 31), E::YEAR_MONTH, 1), ymd(2024, 2, 29)); // cut to the month's end
    EXPECT_EQ(custom.offset_date(ymd(2024, 1, 15), E::YEAR_MONTH, 1), ymd(2024, 2, 15));
    EXPECT_EQ(custom.offset_date(ymd(2024, 3, 31), E::YEAR, 1), ymd(2025, 3, 31));
}

TEST(CalendarSet, FileBackedCustomCalendars) {
    CountingOpener files{month_table()};
    Calendar retail(Name("Retail"));
    EXPECT_THROW_MESSAGE(retail.get_period_calendar(E::YEAR_MONTH, {}, files.opener()), VantrelError,
                         "No filesystem available to get period calendar");
    const CalendarFileFinder nowhere = [](const Calendar &) -> std::string { throw VantrelError("no such file"); };
    EXPECT_THROW_MESSAGE(retail.get_period_calendar(E::YEAR_MONTH, nowhere, files.opener()), VantrelError,
                         "Cannot find a period calendar for \"year-month\" in calendar \"Retail\". Tried looking for a "
                         "file named \"Retail\" but failed to find it.");
    const CalendarFileFinder finder = [](const Calendar &c) { return "/project/" + c.name().text() + ".ledra"; };
    const CalendarTableOpener broken = [](const std::string &) -> std::shared_ptr<const CalendarTable> {
        throw VantrelError("not a table");
    };
    EXPECT_THROW_MESSAGE(retail.get_period_calendar(E::YEAR_MONTH, finder, broken), VantrelError,
                         "Cannot find a period calendar for \"year-month\" in calendar \"Retail\". Tried looking for a "
                         "file named /project/Retail.ledra but failed to find it.");
    EXPECT_THROW_MESSAGE(retail.get_period_calendar(E::YEAR_WEEK, finder, files.opener()), VantrelError,
                         "Couldn't find period-type \"year-week\" in calendar \"Retail\"");
    const auto months = retail.get_period_calendar(E::YEAR_MONTH, finder, files.opener());
    EXPECT_EQ(months->element(), E::YEAR_MONTH);
    EXPECT_EQ(months->format(), "YYYY \\MMM");
    EXPECT_EQ(dynamic_cast<const FileCalendar &>(*months).path(), "/project/Retail.ledra");
    const int loads = *files.calls;
    EXPECT_EQ(retail.get_period_calendar(E::YEAR_MONTH, finder, files.opener()), months);
    EXPECT_EQ(*files.calls, loads); // loaded once
    // With more than one period calendar held, the unknown element consults the file again.
    retail.get_period_calendar(E::YEAR, finder, files.opener());
    EXPECT_THROW(retail.get_period_calendar(E::UNKNOWN_DEPRECATED, nowhere, files.opener()), VantrelError);
    // With exactly one, it is that one, without any file.
    Calendar single(Name("Single"));
    single.add_table_calendar(Name("year-month"), month_table());
    EXPECT_EQ(single.get_period_calendar(E::UNKNOWN_DEPRECATED, nowhere, files.opener())->element(), E::YEAR_MONTH);
    // Unknown element on an empty custom calendar loads the file's finest element.
    Calendar fresh(Name("Fresh"));
    EXPECT_EQ(fresh.get_period_calendar(E::UNKNOWN_DEPRECATED, finder, files.opener())->element(), E::YEAR_MONTH);
    EXPECT_TRUE(fresh.has_period_calendar(E::YEAR_MONTH));
}

namespace {
// A scratch project directory with a calendar file inside and a secret file outside it.
class ProjectDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        top = fs::temp_directory_path() / ("vantrel-calendar-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(top);
        project = top / "project";
        fs::create_directories(project / "sub");
        std::ofstream(project / "Retail.ledra") << "x";
        std::ofstream(top / "secret.ledra") << "x";
        fs::create_symlink(top / "secret.ledra", project / "Link.ledra");
        fs::create_directory(project / "Folder.ledra");
    }
    void TearDown() override { fs::remove_all(top); }
    fs::path top, project;
};
} // namespace

TEST_F(ProjectDirectory, CalendarNamesNeverLeaveTheProject) {
    EXPECT_EQ(find_calendar_file(project, "Retail", ".ledra"), fs::canonical(project / "Retail.ledra").string());
    const char *refused[] = {"../secret", "..", ".", "", "/etc/passwd", "sub/../Retail", "a\\b"};
    for (const char *name : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW_MESSAGE(find_calendar_file(project, name, ".ledra"), VantrelError,
                             std::string("Calendar name \"") + name + "\" is not a valid calendar file name");
    }
    EXPECT_THROW(find_calendar_file(project, std::string("Retail\0x", 8), ".ledra"), VantrelError);
    EXPECT_THROW_MESSAGE(find_calendar_file(project, "Link", ".ledra"), VantrelError,
                         "Calendar file \"Link.ledra\" lies outside the project directory");
    EXPECT_THROW_MESSAGE(find_calendar_file(project, "Folder", ".ledra"), VantrelError,
                         "Calendar file \"Folder.ledra\" is not a regular file");
    EXPECT_THROW(find_calendar_file(project, "Missing", ".ledra"), VantrelError);

    // Through a calendar: a name that would escape gives the calendar's not-found message.
    CountingOpener files{month_table()};
    Calendar escape(Name("../secret"));
    EXPECT_THROW_MESSAGE(escape.get_period_calendar(E::YEAR_MONTH, project_calendar_file_finder(project, ".ledra"),
                                                    files.opener()),
                         VantrelError,
                         "Cannot find a period calendar for \"year-month\" in calendar \"../secret\". Tried looking "
                         "for a file named \"../secret\" but failed to find it.");
    EXPECT_EQ(*files.calls, 0);
    Calendar retail(Name("Retail"));
    const auto cal = retail.get_period_calendar(E::YEAR_MONTH, project_calendar_file_finder(project, ".ledra"),
                                                files.opener());
    EXPECT_EQ(dynamic_cast<const FileCalendar &>(*cal).path(), fs::canonical(project / "Retail.ledra").string());
}
