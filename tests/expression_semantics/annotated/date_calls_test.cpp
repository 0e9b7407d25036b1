// The date and time call classes on both paths: time zones against Python's zoneinfo, date
// numbers, extract against the ISO calendar, interval counts by period index, offsets, elapsed
// times, weekdays and the formatting calls.
#include "calls_test_support.hpp"

#include "expression_semantics/annotated/date_calls.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "types/numeric_format.hpp"

#include <unicode/timezone.h>

#include <sstream>

namespace annotated_test {
namespace {

std::vector<std::vector<std::int64_t>> numbers_of(const std::vector<std::string> &lines) {
    std::vector<std::vector<std::int64_t>> rows;
    for (const std::string &line : lines) {
        std::istringstream in(line);
        std::vector<std::int64_t> row;
        std::int64_t v;
        while (in >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// UTC instants around the summer and winter clock changes and the must-show case.
const std::vector<std::string> STAMPS = {"2024-07-01T23:30", "2024-03-31T00:30", "2024-03-31T01:30",
                                         "2024-10-27T00:30", "2024-10-27T01:30", "2024-12-31T23:59",
                                         "1999-12-31T22:15", "2024-02-29T12:00"};

std::vector<std::int64_t> stamp_cells() {
    std::vector<std::int64_t> cells;
    for (const std::string &s : STAMPS)
        cells.push_back(datetime(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2)),
                                 std::stoi(s.substr(11, 2)), std::stoi(s.substr(14, 2))));
    return cells;
}

std::string stamp_arguments() {
    std::string out;
    for (const std::string &s : STAMPS) out += " " + s;
    return out;
}

TEST(TimeZoneCalls, DateHourAndMinuteInAZoneAgreeWithZoneinfo) {
    Calls calls(make_table({datetime_column("dt", stamp_cells())}));
    for (const char *zone : {"Europe/Paris", "America/New_York", "Asia/Kolkata"}) {
        const auto expected = numbers_of(oracle("annotated/calls_oracle.py", std::string("zoned ") + zone + stamp_arguments()));
        ASSERT_EQ(expected.size(), STAMPS.size());
        const std::string z = std::string("\"") + zone + "\"";
        const std::vector<Value> dates = calls.values("date(value(\"dt\"), " + z + ")");
        const std::vector<Value> hours = calls.values("hour(value(\"dt\"), " + z + ")");
        const std::vector<Value> minutes = calls.values("minute(value(\"dt\"), " + z + ")");
        for (std::size_t i = 0; i < STAMPS.size(); ++i) {
            EXPECT_EQ(dates[i], Value::date(static_cast<std::int32_t>(expected[i][0]))) << zone << " " << STAMPS[i];
            EXPECT_EQ(hours[i], Value::integer(expected[i][1])) << zone << " " << STAMPS[i];
            EXPECT_EQ(minutes[i], Value::integer(expected[i][2])) << zone << " " << STAMPS[i];
        }
    }
    // The must-show case: 2024-07-01 23:30 UTC is 2024-07-02 in Paris.
    EXPECT_EQ(calls.values("date(value(\"dt\"), \"Europe/Paris\")")[0], Value::date(day(2024, 7, 2)));
    EXPECT_TRUE(calls.log().empty());
}

TEST(TimeZoneCalls, AZoneNamedByAColumnAndTheDefaultZone) {
    // Pinned default zone for the empty and the null zone name.
    struct PinnedDefaultZone {
        std::unique_ptr<icu::TimeZone> saved{icu::TimeZone::createDefault()};
        PinnedDefaultZone() { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo")); }
        ~PinnedDefaultZone() { icu::TimeZone::setDefault(*saved); }
    } pinned;
    Calls calls(make_table({datetime_column("dt", {datetime(2024, 7, 1, 20, 15), datetime(2024, 7, 1, 20, 15)}),
                            string_column("z", {"Europe/Paris", ""})}));
    const std::vector<Value> hours = calls.values("hour(value(\"dt\"), value(\"z\"))");
    const std::vector<Value> empty_zone = calls.values("hour(value(\"dt\"), \"\")");
    const std::vector<Value> null_zone_dates = calls.values("date(value(\"dt\"), value(\"z\"))");
    EXPECT_EQ(hours[0], Value::integer(22));
    EXPECT_EQ(hours[1], Value::integer(5)); // Tokyo, UTC+9
    EXPECT_EQ(empty_zone[0], Value::integer(5));
    EXPECT_EQ(null_zone_dates[0], Value::date(day(2024, 7, 1)));
    EXPECT_EQ(null_zone_dates[1], Value::date(day(2024, 7, 2))); // a null zone: 05:15 on the 2nd in Tokyo
    EXPECT_TRUE(calls.log().empty());
}

TEST(TimeZoneCalls, ANullDatetimeInAZoneIsNullNotACrash) {
    Calls calls(make_table({datetime_column("dt", {NUL, ERR, datetime(2024, 1, 1, 12, 0)}), string_column("z", {"UTC", "UTC", ""})}));
    for (const char *text : {"hour(value(\"dt\"), \"Europe/Paris\")", "minute(value(\"dt\"), \"Europe/Paris\")",
                             "date(value(\"dt\"), \"Europe/Paris\")", "hour(value(\"dt\"), value(\"z\"))",
                             "minute(value(\"dt\"), value(\"z\"))"}) {
        const std::vector<Value> v = calls.values(text);
        EXPECT_TRUE(v[0].is_null()) << text;
        EXPECT_TRUE(v[1].is_unknown()) << text;
    }
}

TEST(TimeZoneCalls, ShiftsPastTheEndsOfTheDateRangeAreUnknown) {
    Calls calls(make_table({datetime_column("dt", {datetime(9999, 12, 31, 23, 30), datetime(1400, 1, 1, 0, 30)})}));
    const std::vector<Value> tokyo = calls.values("date(value(\"dt\"), \"Asia/Tokyo\")");
    EXPECT_TRUE(tokyo[0].is_unknown());
    EXPECT_EQ(tokyo[1], Value::date(day(1400, 1, 1)));
    const std::vector<Value> new_york = calls.values("hour(value(\"dt\"), \"America/New_York\")");
    EXPECT_EQ(new_york[0], Value::integer(18));
    EXPECT_TRUE(new_york[1].is_unknown());
}

TEST(TimeZoneCalls, EqualTheRunTimeShiftForZonesGivenAndNamedByAColumn) {
    std::vector<std::int64_t> cells = stamp_cells();
    cells.push_back(datetime(9999, 12, 31, 23, 30));
    cells.push_back(datetime(1400, 1, 1, 0, 30));
    const std::vector<std::string> zones = {"Europe/Paris", "Asia/Tokyo", "America/New_York", "UTC", "Mars/Olympus"};
    std::vector<std::int64_t> dt;
    std::vector<std::string> z;
    for (const std::string &zone : zones)
        for (std::int64_t c : cells) {
            dt.push_back(c);
            z.push_back(zone);
        }
    Calls calls(make_table({datetime_column("dt", dt), string_column("z", z)}));
    const std::vector<Value> dates = calls.values("date(value(\"dt\"), value(\"z\"))");
    const std::vector<Value> hours = calls.values("hour(value(\"dt\"), value(\"z\"))");
    const std::vector<Value> minutes = calls.values("minute(value(\"dt\"), value(\"z\"))");
    for (std::size_t i = 0; i < dt.size(); ++i) {
        const std::int64_t twin = datetime_shift_by_name(nullptr, dt[i], z[i].c_str(), "");
        const bool known = twin != Encoding::I64_ERROR;
        EXPECT_TRUE(same_value(dates[i], Value::from_i32(TypeInterpretation::DATE, date_of_datetime(twin)))) << z[i] << " " << i;
        EXPECT_TRUE(same_value(hours[i], known ? Value::integer(datetime_hour(twin)) : Value::unknown_of(TypeInterpretation::INTEGER)))
            << z[i] << " " << i;
        EXPECT_TRUE(same_value(minutes[i], known ? Value::integer(datetime_minute(twin)) : Value::unknown_of(TypeInterpretation::INTEGER)))
            << z[i] << " " << i;
    }
    // Each row of the zone no one knows is logged.
    std::size_t unknown = 0;
    for (const std::string &line : calls.log()) unknown += contains(line, "Unknown timezone \"Mars/Olympus\"");
    EXPECT_EQ(unknown, 3 * cells.size());
}

TEST(TimeZoneCalls, UnknownZones) {
    Calls calls(make_table({datetime_column("dt", {datetime(2024, 7, 1, 23, 30)})}));
    // Logged once at typing; no hour, where UTC's would be a wrong answer.
    EXPECT_TRUE(calls.value("hour(value(\"dt\"), \"Mars/Olympus\")").is_unknown());
    std::vector<std::string> log = calls.log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(contains(log[0], "Unknown timezone \"Mars/Olympus\""));
    EXPECT_TRUE(calls.value("date(value(\"dt\"), \"Mars/Olympus\")").is_unknown());
    log = calls.log();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(contains(log.back(), "Unknown timezone \"Mars/Olympus\""));
    EXPECT_NE(calls.typing_error("hour(value(\"dt\"), 3)").find("Argument is integer but expected string"), std::string::npos);
}

TEST(ClockCalls, PartsOfTheTimeOfDay) {
    Calls calls(make_table({datetime_column("dt", {datetime(2024, 1, 1, 23, 59, 59), datetime(2024, 1, 1, 12, 30)})}));
    const std::vector<Value> h = calls.values("hour(value(\"dt\"))");
    EXPECT_EQ(h[0], Value::integer(23));
    EXPECT_EQ(calls.values("minute(value(\"dt\"))")[1], Value::integer(30));
    EXPECT_EQ(calls.values("second(value(\"dt\"))")[0], Value::integer(59));
    const ColumnType type = calls.type("hour(value(\"dt\"))");
    EXPECT_TRUE(type.is_integer());
    EXPECT_EQ(type.width(), 1u);
    EXPECT_FALSE(type.is_signed());
    // The date part of the datetime sentinels.
    EXPECT_EQ(date_of_datetime(Encoding::I64_NULL), Encoding::I32_NULL);
    EXPECT_EQ(date_of_datetime(Encoding::I64_ERROR), Encoding::I32_ERROR);
    EXPECT_EQ(time_of_datetime(std::int64_t{Encoding::I32_NULL} << 32).raw(), TimeValue::null_raw);
}

TEST(ClockCalls, TimesOfDayFromTheRawCells) {
    // Time parts of 12:30, of a full day and beyond (a cell no datetime setter writes): the clock
    // stops at 23:59; a null date half is a null time.
    const std::int64_t base = std::int64_t{day(2024, 1, 1)} << 32;
    Calls calls(make_table({datetime_column("dt", {base + 45000000, base + 86400000, base + 90000000,
                                                   (std::int64_t{Encoding::I32_NULL} << 32) + 5})}));
    const std::vector<Value> hours = calls.values("hour(value(\"dt\"))");
    const std::vector<Value> minutes = calls.values("minute(value(\"dt\"))");
    EXPECT_EQ(hours[0], Value::integer(12));
    EXPECT_EQ(minutes[0], Value::integer(30));
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(hours[i], Value::integer(23)) << i;
        EXPECT_EQ(minutes[i], Value::integer(59)) << i;
    }
    EXPECT_TRUE(hours[3].is_null());
    EXPECT_TRUE(minutes[3].is_null());
    const std::vector<Value> dates = calls.values("date(value(\"dt\"))");
    EXPECT_EQ(dates[1], Value::date(day(2024, 1, 1)));
    EXPECT_TRUE(dates[3].is_null());
    // A cell below the lowest datetime whose date half is a day: the date error.
    EXPECT_EQ(date_of_datetime(Encoding::I64_ERROR + 2), Encoding::I32_ERROR);
    EXPECT_EQ(time_of_datetime(Encoding::I64_ERROR + 2).raw(), TimeValue::unknown_raw);
    EXPECT_TRUE(calls.log().empty());
}

TEST(DateNumberCalls, AgreeWithPython) {
    const std::vector<std::int64_t> numbers = {2, 0, 1, 50424, 2958465, 2958466, 36526, -5};
    Calls calls(make_table({int64_column("n", numbers)}));
    const std::vector<Value> v = calls.values("date_from_date_number(value(\"n\"))");
    const auto expected = numbers_of(oracle("annotated/calls_oracle.py", "date_numbers 2 50424 2958465 36526"));
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(v[0], Value::date(static_cast<std::int32_t>(expected[0][0])));
    EXPECT_EQ(v[0], Value::date(day(1900, 1, 1)));
    EXPECT_TRUE(v[1].is_null());
    EXPECT_TRUE(v[2].is_unknown());
    EXPECT_EQ(v[3], Value::date(static_cast<std::int32_t>(expected[1][0])));
    EXPECT_EQ(v[3], Value::date(day(2038, 1, 19)));
    EXPECT_EQ(v[4], Value::date(static_cast<std::int32_t>(expected[2][0])));
    EXPECT_TRUE(v[5].is_unknown());
    EXPECT_EQ(v[6], Value::date(0));
    EXPECT_TRUE(v[7].is_unknown());
    const std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(contains(log[0], "Very big KX date number: 50424"));
    EXPECT_TRUE(contains(log[2], "Very big KX date number: 2958466"));
    EXPECT_TRUE(contains(log[3], "Date number out of bounds: 2958466"));
    EXPECT_TRUE(contains(log[4], "Negative KX date number: -5"));
    // The round trip.
    std::vector<std::int64_t> sweep;
    for (std::int64_t n = 2; n <= 2958465; n += 9973) sweep.push_back(n);
    Calls round_trip(make_table({int64_column("n", sweep)}));
    const std::vector<Value> back = round_trip.values("date_number(date_from_date_number(value(\"n\")))");
    for (std::size_t i = 0; i < sweep.size(); ++i) ASSERT_EQ(back[i], Value::integer(sweep[i]));
}

TEST(DateConstructionCalls, FromPartsTextsAndSeconds) {
    Calls calls(make_table({int64_column("n", {NUL}), string_column("s", {""}), date_column("d", {day(2024, 3, 1)})}));
    EXPECT_EQ(calls.value("date(2024, 2, 29)"), Value::date(day(2024, 2, 29)));
    EXPECT_TRUE(calls.value("date(2024, 2, 30)").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "Date error: "));
    EXPECT_TRUE(calls.value("date(2024, value(\"n\"), 1)").is_null());
    EXPECT_TRUE(calls.value("date(67536, 1, 1)").is_unknown());
    EXPECT_EQ(calls.value("date(\"2024/03/05\")"), Value::date(day(2024, 3, 5)));
    EXPECT_EQ(calls.value("datetime(value(\"d\"), -1)"), Value::datetime(datetime(2024, 2, 29, 23, 59, 59)));
    EXPECT_EQ(calls.value("datetime(value(\"d\"), 86400)"), Value::datetime(datetime(2024, 3, 2, 0, 0, 0)));
    calls.log();
    EXPECT_TRUE(calls.value("datetime(\"2024/03/05 10:00:00\", value(\"s\"))").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "The format argument to `datetime()` must either not be there"));
    EXPECT_NE(calls.typing_error("date(\"2024\", 2)").find("Argument is integer but expected string"), std::string::npos);
    // Seconds beyond 32 bits reach past every date: unknown, not a failed request.
    EXPECT_TRUE(calls.value("datetime(value(\"d\"), 2147483648)").is_unknown());
    EXPECT_TRUE(calls.value("datetime(value(\"d\"), -2147483649)").is_unknown());
    EXPECT_EQ(calls.value("datetime(value(\"d\"), 2147483647)"),
              Value::datetime(datetime_vantrel(nullptr, NO_ROW, NO_COLUMN, day(2024, 3, 1), 2147483647)));
    // A date text with a null format stops the request.
    EXPECT_NE(message_of([&] { calls.value("date(\"2024/03/05\", value(\"s\"))"); }).find("The format argument evaluated to null"),
              std::string::npos);
}

TEST(ExtractCall, WeekIsTheIsoWeekAndMonthsAreTheCalendarsOnBothPaths) {
    const std::int32_t first = day(1999, 12, 20), last = day(2038, 1, 10);
    std::vector<std::int32_t> days;
    for (std::int32_t d = first; d <= last; d += 3) days.push_back(d);
    days.push_back(Encoding::I32_NULL);
    days.push_back(Encoding::I32_ERROR);
    Calls calls(make_table({date_column("d", days), string_column("u", std::vector<std::string>(days.size(), "month"))}));
    const auto expected = numbers_of(oracle("annotated/calls_oracle.py", "iso_weeks " + std::to_string(first) + " " + std::to_string(last)));
    const std::vector<Value> weeks = calls.values("extract(value(\"d\"), \"week\")");
    const std::vector<Value> months = calls.values("extract(value(\"d\"), \"month\")");
    const std::vector<Value> years = calls.values("extract(value(\"d\"), \"year\")");
    // A unit known only at run time goes through the calendar's extraction: the same months.
    const std::vector<Value> run_time = calls.values("extract(value(\"d\"), value(\"u\"))");
    for (std::size_t i = 0; i + 2 < days.size(); ++i) {
        const auto &row = expected.at(static_cast<std::size_t>(days[i] - first));
        ASSERT_EQ(row[0], days[i]);
        ASSERT_EQ(weeks[i], Value::integer(row[1])) << days[i];
        ASSERT_EQ(months[i], Value::integer(row[2])) << days[i];
        ASSERT_EQ(run_time[i], Value::integer(row[2])) << days[i];
        ASSERT_EQ(years[i], Value::integer(row[3])) << days[i];
    }
    for (const auto *v : {&weeks, &months, &run_time}) {
        EXPECT_TRUE((*v)[days.size() - 2].is_null());
        EXPECT_TRUE((*v)[days.size() - 1].is_unknown());
    }
    // Only the typing of the run-time unit speaks: it is no constant.
    const std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(contains(log[0], "interval expression must be able to pre-compile"));
    EXPECT_TRUE(contains(log[1], "interval expression must be non-empty string"));
}

TEST(ExtractCall, LiteralIntervalsEqualTheRunTimeTwinAtTheEndsOfTheDateRange) {
    // Both ends of the date range, the epoch and the end of the month table, as dates and as
    // datetimes; each literal interval on both paths against the run-time extraction by word.
    std::vector<std::int32_t> days = {Encoding::I32_NULL, Encoding::I32_ERROR};
    for (std::int32_t from : {DateValue::min_days, -10, MONTH_TABLE_DAYS - 10, DateValue::max_days - 9})
        for (std::int32_t d = from; d < from + 10; ++d) days.push_back(d);
    std::vector<std::int64_t> stamps;
    for (std::int32_t d : days)
        stamps.push_back(d == Encoding::I32_NULL ? NUL : d == Encoding::I32_ERROR ? ERR : (std::int64_t{d} << 32) + 3600000);
    Calls calls(make_table({date_column("d", days), datetime_column("dt", stamps)}));
    for (const char *interval : {"year", "half", "tertile", "quarter", "month", "week", "day", "year_day"})
        for (const char *target : {"d", "dt"}) {
            const std::vector<Value> v =
                calls.values(std::string("extract(value(\"") + target + "\"), \"" + interval + "\")");
            for (std::size_t i = 0; i < days.size(); ++i) {
                const std::int16_t twin = days[i] == Encoding::I32_ERROR ? EXTRACT_UNKNOWN
                                                                         : date_extract_vantrel(nullptr, NO_ROW, NO_COLUMN, days[i], interval);
                const Value expected = twin == EXTRACT_NULL      ? Value::null_of(TypeInterpretation::INTEGER)
                                       : twin == EXTRACT_UNKNOWN ? Value::unknown_of(TypeInterpretation::INTEGER)
                                                                 : Value::integer(twin);
                ASSERT_TRUE(same_value(v[i], expected)) << interval << " of " << target << " " << days[i] << ": "
                                                        << value_to_string(v[i]) << " against " << value_to_string(expected);
            }
        }
    // And Python's ISO calendar at both ends.
    const std::vector<Value> weeks = calls.values("extract(value(\"d\"), \"week\")");
    for (std::size_t block : {2u, 32u}) {
        const auto iso = numbers_of(oracle("annotated/calls_oracle.py", "iso_weeks " + std::to_string(days[block]) + " " +
                                                                        std::to_string(days[block + 9])));
        ASSERT_EQ(iso.size(), 10u);
        for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(weeks[block + k], Value::integer(iso[k][1])) << days[block + k];
    }
}

TEST(ExtractCall, UnitsKnownOnlyAtRunTime) {
    // The unit column: a null, a word that names no interval, then day and year_day.
    Calls calls(make_table({date_column("d", {day(2024, 5, 6), day(2024, 5, 6), Encoding::I32_NULL, day(2024, 12, 31),
                                              day(2024, 12, 31)}),
                            datetime_column("dt", {datetime(2024, 5, 6, 23, 59), datetime(2024, 5, 6, 23, 59), NUL,
                                                   datetime(2024, 12, 31, 23, 59, 59), datetime(2024, 12, 31, 0, 0)}),
                            string_column("u", {"", "fortnight", "", "day", "year_day"})}));
    calls.log();
    for (const char *target : {"d", "dt"}) {
        const std::vector<Value> v = calls.values(std::string("extract(value(\"") + target + "\"), value(\"u\"))");
        EXPECT_TRUE(v[0].is_unknown()) << target;
        EXPECT_TRUE(v[1].is_unknown()) << target; // no -32768
        EXPECT_TRUE(v[2].is_null()) << target;
        EXPECT_EQ(v[3], Value::integer(31)) << target;
        EXPECT_EQ(v[4], Value::integer(366)) << target;
        std::vector<std::string> log = calls.log();
        // Typing speaks twice (the unit is no constant); then the null unit and the unknown word,
        // and nothing for the null date.
        ASSERT_EQ(log.size(), 4u) << target;
        EXPECT_TRUE(contains(log[2], "extract() got a null argument")) << log[2];
        EXPECT_TRUE(contains(log[3], "fortnight")) << log[3];
    }
}

TEST(ExtractCall, Typing) {
    Calls calls(make_table({date_column("d", {day(2024, 5, 6)}), string_column("c", {"standard"}),
                            datetime_column("dt", {datetime(2024, 5, 6, 1, 2)})}));
    // A fast code for a literal of the standard calendar: no errors flag beyond the column's.
    EXPECT_TRUE(calls.type("extract(value(\"d\"), \"month\")").is_integer());
    EXPECT_EQ(calls.type("extract(value(\"d\"), \"month\")").width(), 2u);
    // An interval computed at typing gets no fast code but is still the month.
    const ColumnType computed = calls.type("extract(value(\"d\"), lower(\"MONTH\"))");
    EXPECT_TRUE(computed.is_unknowable());
    EXPECT_EQ(calls.value("extract(value(\"d\"), lower(\"MONTH\"))"), Value::integer(5));
    EXPECT_TRUE(calls.type("extract(value(\"dt\"), \"day\")").is_unknowable());
    EXPECT_EQ(calls.value("extract(value(\"dt\"), \"day\")"), Value::integer(6));
    EXPECT_NE(calls.typing_error("extract(value(\"d\"), \"hour\")"), "");
    EXPECT_NE(calls.typing_error("extract(value(\"c\"), value(\"d\"), \"week\")").find("Calendar argument must not be null"),
              std::string::npos);
    // An explicit calendar is kept for weeks: the standard one has none.
    EXPECT_NE(calls.typing_error("extract(\"standard\", value(\"d\"), \"week\")")
                  .find("Calendar \"Standard\" doesn't have interval \"year-week\""),
              std::string::npos);
    EXPECT_EQ(calls.value("extract(\"iso 8601\", value(\"d\"), \"week\")"), Value::integer(19));
}

TEST(IntervalCountCall, CountsPeriodIndexesNotElementNumbers) {
    Calls calls(make_table({date_column("a", {day(2024, 3, 15), day(2024, 1, 1)}), date_column("b", {day(2025, 1, 2), day(2024, 1, 31)})}));
    const std::vector<Value> months =
        calls.values("interval_count(period(\"year-month\", value(\"a\")), period(\"year-month\", value(\"b\")), \"month\")");
    EXPECT_EQ(months[0], Value::integer(10));
    EXPECT_EQ(months[1], Value::integer(0));
    const std::vector<Value> quarters =
        calls.values("interval_count(period(\"year-month\", value(\"a\")), period(\"year-month\", value(\"b\")), \"quarter\")");
    EXPECT_EQ(quarters[0], Value::integer(4));
    EXPECT_EQ(calls.values("interval_count(\"standard\", value(\"a\"), value(\"b\"), \"month\")")[0], Value::integer(10));
    EXPECT_EQ(calls.values("interval_count(\"standard\", value(\"a\"), value(\"b\"), \"year\")")[0], Value::integer(1));
    EXPECT_NE(calls.typing_error("interval_count(\"standard\", value(\"a\"), value(\"b\"), lower(\"MONTH\"))")
                  .find("The interval name must be a literal string"),
              std::string::npos);
}

TEST(OffsetCall, HoursCrossDaysAndNullsGiveUnknown) {
    Calls calls(make_table({datetime_column("dt", {datetime(2020, 3, 1, 0, 30), datetime(2020, 1, 31, 10, 0)}),
                            date_column("d", {day(2020, 1, 31), Encoding::I32_NULL}), int64_column("n", {NUL, NUL})}));
    const std::vector<Value> back = calls.values("offset(value(\"dt\"), \"hour\", -1)");
    EXPECT_EQ(back[0], Value::datetime(datetime(2020, 2, 29, 23, 30)));
    EXPECT_EQ(calls.values("offset(value(\"dt\"), \"hour\", 25)")[0], Value::datetime(datetime(2020, 3, 2, 1, 30)));
    EXPECT_EQ(calls.values("offset(value(\"dt\"), \"month\", 1)")[1], Value::datetime(datetime(2020, 2, 29, 10, 0)));
    const std::vector<Value> dates = calls.values("offset(value(\"d\"), \"day\", 3)");
    EXPECT_EQ(dates[0], Value::date(day(2020, 2, 3)));
    EXPECT_TRUE(dates[1].is_null());
    EXPECT_TRUE(calls.values("offset(value(\"d\"), \"day\", value(\"n\"))")[0].is_unknown());
    EXPECT_TRUE(calls.values("offset(value(\"d\"), \"day\", 2921940)")[0].is_unknown());
    EXPECT_NE(calls.typing_error("offset(value(\"d\"), \"hour\", 1)").find("The hour interval only works for datetime arguments."),
              std::string::npos);
    EXPECT_TRUE(calls.type("offset(\"standard\", value(\"d\"), \"day\", 1)").is_nullable());
}

TEST(OffsetCall, DatetimesAsTheRunTimeTwin) {
    const std::vector<std::int64_t> stamps = {datetime(2020, 3, 1, 0, 30), datetime(2024, 1, 31, 23, 59, 59),
                                              datetime(9999, 12, 31, 22, 0), datetime(1400, 1, 1, 0, 10), NUL};
    const std::vector<std::int64_t> counts = {-25, -1, 0, 1, 25, 1000, -100000};
    std::vector<std::int64_t> dt, n;
    for (std::int64_t s : stamps)
        for (std::int64_t c : counts) {
            dt.push_back(s);
            n.push_back(c);
        }
    Calls calls(make_table({datetime_column("dt", dt), int64_column("n", n)}));
    for (const char *interval : {"hour", "minute", "second", "day", "week", "month", "quarter", "year"}) {
        const std::vector<Value> v = calls.values(std::string("offset(value(\"dt\"), \"") + interval + "\", value(\"n\"))");
        for (std::size_t i = 0; i < dt.size(); ++i) {
            // The run-time function lets an error escape past the ends of the date range, which
            // its table entry turns into the unknown value; the call gives unknown.
            std::int64_t twin = Encoding::I64_ERROR;
            try {
                twin = datetime_offset_vantrel(nullptr, NO_ROW, NO_COLUMN, dt[i], interval, static_cast<std::int32_t>(n[i]));
            } catch (const VantrelError &) {
            }
            EXPECT_TRUE(same_value(v[i], Value::from_i64(TypeInterpretation::DATETIME, twin)))
                << interval << " " << n[i] << " of " << DateTimeValue::from_raw(dt[i]).to_string() << ": "
                << value_to_string(v[i]) << " against " << value_to_string(Value::from_i64(TypeInterpretation::DATETIME, twin));
        }
    }
}

TEST(OffsetCall, DatesAndPeriodsAsTheRunTimeTwin) {
    const std::vector<std::int32_t> starts = {day(2024, 1, 31), day(2024, 2, 29), DateValue::max_days - 40, DateValue::min_days + 3,
                                              Encoding::I32_NULL};
    const std::vector<std::int64_t> counts = {-13, -1, 0, 1, 5, 400, NUL};
    std::vector<std::int32_t> d;
    std::vector<std::int64_t> n;
    for (std::int32_t s : starts)
        for (std::int64_t c : counts) {
            d.push_back(s);
            n.push_back(c);
        }
    Calls calls(make_table({date_column("d", d), int64_column("n", n)}));
    // The twin's range errors are its table entry's unknown value.
    auto twin = [](auto shift) -> std::int32_t {
        try {
            return shift();
        } catch (const VantrelError &) {
            return Encoding::I32_ERROR;
        }
    };
    for (const char *interval : {"day", "week", "month", "quarter", "half", "year"}) {
        const std::vector<Value> dates = calls.values(std::string("offset(value(\"d\"), \"") + interval + "\", value(\"n\"))");
        const std::vector<Value> months = calls.values("period(\"year-month\", value(\"d\"))");
        const bool by_period = std::string(interval) != "day" && std::string(interval) != "week";
        const std::vector<Value> periods =
            by_period ? calls.values(std::string("offset(period(\"year-month\", value(\"d\")), \"") + interval + "\", value(\"n\"))")
                      : std::vector<Value>();
        for (std::size_t i = 0; i < d.size(); ++i) {
            const bool no_count = n[i] == NUL;
            const std::int32_t date = d[i] == Encoding::I32_NULL ? Encoding::I32_NULL
                                      : no_count ? Encoding::I32_ERROR
                                                 : twin([&] {
                                                       return date_offset_vantrel(nullptr, NO_ROW, NO_COLUMN, d[i], interval,
                                                                                  static_cast<std::int32_t>(n[i]));
                                                   });
            EXPECT_TRUE(same_value(dates[i], Value::from_i32(TypeInterpretation::DATE, date)))
                << interval << " " << n[i] << " of " << d[i] << ": " << value_to_string(dates[i]);
            if (!by_period) continue;
            const Value &month = months[i];
            std::int32_t period = Encoding::I32_NULL;
            if (!month.is_null())
                period = no_count ? Encoding::I32_ERROR : twin([&] {
                    return period_offset_vantrel(nullptr, NO_ROW, NO_COLUMN, address_of(*month.calendar()), month.period_index(),
                                                 interval, static_cast<std::int32_t>(n[i]));
                });
            EXPECT_TRUE(same_value(periods[i], Value::from_i32(TypeInterpretation::PERIOD, period, month.calendar())))
                << interval << " " << n[i] << " of the period of " << d[i] << ": " << value_to_string(periods[i]);
        }
    }
    // Months back and forth by index, within the range.
    const Value january = calls.values("period(\"year-month\", value(\"d\"))")[0];
    const std::vector<Value> quarters = calls.values("offset(period(\"year-month\", value(\"d\")), \"quarter\", value(\"n\"))");
    EXPECT_EQ(quarters[0].period_index(), january.period_index() - 39);
    EXPECT_EQ(quarters[4].period_index(), january.period_index() + 15);
    EXPECT_EQ(calls.values("offset(value(\"d\"), \"month\", value(\"n\"))")[3], Value::date(day(2024, 2, 29)));
}

TEST(ElapsedTimeCalls, SignedDistances) {
    Calls calls(make_table({datetime_column("a", {datetime(2024, 1, 1, 10, 0), NUL}), datetime_column("b", {datetime(2024, 1, 1, 8, 29, 55), datetime(2024, 1, 1, 0, 0)})}));
    const std::vector<Value> text = calls.values("elapsed_time(value(\"a\"), value(\"b\"))");
    EXPECT_EQ(text[0], Value::string("-01:30:05"));
    EXPECT_TRUE(text[1].is_null());
    const std::vector<Value> seconds = calls.values("elapsed_time_in_seconds(value(\"a\"), value(\"b\"))");
    EXPECT_EQ(seconds[0], Value::integer(-5405));
    EXPECT_TRUE(seconds[1].is_null());
    EXPECT_EQ(calls.values("elapsed_time_in_seconds(value(\"a\"), value(\"a\"))")[0], Value::integer(0));
    // Dates and times as texts: the run-time function reads them.
    EXPECT_EQ(calls.value("elapsed_time(\"2024-01-01\", \"10:00:00\", date(2024, 1, 2), \"11:30:05\")"),
              Value::string("25:30:05"));
    // Nulls among the four reach the run-time function as empty texts: it decides.
    Calls texts(make_table({date_column("d", {Encoding::I32_NULL, day(2024, 1, 2), day(2024, 1, 2)}),
                            string_column("t", {"08:00:00", "", "08:00:00"}), string_column("e", {"", "", "2024-01-01"})}));
    const std::vector<Value> v = texts.values("elapsed_time(value(\"e\"), value(\"t\"), value(\"d\"), \"09:00:01\")");
    for (std::size_t i = 0; i < v.size(); ++i) {
        StringAllocations record;
        const std::string d1 = i == 2 ? "2024-01-01" : "", d2 = i == 0 ? "" : DateValue::from_raw(day(2024, 1, 2)).to_string();
        const char *t1 = i == 1 ? "" : "08:00:00";
        const char *twin = elapsed_time(texts.env.get(), NO_ROW, NO_COLUMN, &record, d1.c_str(), t1, d2.c_str(), "09:00:01");
        EXPECT_TRUE(same_value(v[i], Value::from_text_pointer(twin))) << i << ": " << value_to_string(v[i]);
    }
    EXPECT_EQ(v[0], Value::string("01:00:01")); // times alone
    EXPECT_TRUE(v[1].is_null());                // one date without the other, and no first time
    EXPECT_EQ(v[2], Value::string("25:00:01"));
}

TEST(WeekdayAndFormatCalls, CalendarsAndNullFormats) {
    Calls calls(make_table({date_column("d", {day(2024, 5, 15), Encoding::I32_NULL}), string_column("f", {"", ""})}));
    const std::vector<Value> iso = calls.values("weekday(\"iso\", value(\"d\"))");
    EXPECT_EQ(iso[0], Value::integer(3)); // a Wednesday, Monday-based
    EXPECT_TRUE(iso[1].is_null());
    EXPECT_EQ(calls.values("weekday(\"ISO\", value(\"d\"))")[0], Value::integer(3));
    EXPECT_EQ(calls.values("weekday(value(\"d\"))")[0], Value::integer(4)); // Sunday-based
    // A calendar named by a column is not read: the default calendar counts.
    Calls by_column(make_table({string_column("c", {"iso"}), date_column("d", {day(2024, 5, 15)})}));
    EXPECT_EQ(by_column.value("weekday(value(\"c\"), value(\"d\"))"), Value::integer(4));
    const std::vector<Value> formatted = calls.values("format_date(value(\"d\"), value(\"f\"))");
    EXPECT_TRUE(formatted[0].is_unknown());
    EXPECT_TRUE(formatted[1].is_null());
    const std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(contains(log[0], "format_date() got a null format string"));
    EXPECT_TRUE(calls.values("format_number(12, value(\"f\"))")[0].is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "format_number() got a null format string"));
    EXPECT_EQ(calls.value("format_number(1234, \"0\")"), Value::string("1234"));
    // The calendar form formats with the calendar's date format; an empty one reads as a null
    // format.
    EXPECT_EQ(calls.value("format_date(\"standard\", date(2024, 5, 15))"), Value::string("2024/05/15"));
    calls.env->calendar_manager->lookup(Name("iso 8601")).set_date_format("");
    calls.log();
    EXPECT_TRUE(calls.value("format_date(\"iso 8601\", date(2024, 5, 15))").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "format_date() got a null format string"));
    calls.env->calendar_manager->lookup(Name("iso 8601")).set_date_format("YYYY-MM-DD");
    EXPECT_EQ(calls.value("format_date(\"iso 8601\", date(2024, 5, 15))"), Value::string("2024-05-15"));
    // A calendar named by a column is refused at typing (it would have no format to lend).
    Calls named(make_table({string_column("c", {"standard"}), date_column("d", {5})}));
    EXPECT_NE(named.typing_error("format_date(value(\"c\"), value(\"d\"))").find("calendar expression must be able to pre-compile"),
              std::string::npos);
    EXPECT_EQ(named.value("format_date(lower(\"STANDARD\"), value(\"d\"))"), Value::string("2000/01/06"));
    // With a null third argument the calendar's format stands in.
    EXPECT_EQ(calls.values("format_date(\"iso 8601\", value(\"d\"), value(\"f\"))")[0], Value::string("2024-05-15"));
}

TEST(FormatCalls, DatetimesPeriodsTimesAndNumbersAsTheRunTimeFunctions) {
    const std::int64_t stamp = datetime(2024, 5, 15, 13, 45, 30);
    Calls calls(make_table({datetime_column("dt", {stamp, NUL}), date_column("d", {day(2024, 5, 15), Encoding::I32_NULL}),
                            string_column("f", {"", ""}), string_column("t", {"1:30", ""}),
                            fixed100_column("x", {-123456, NUL})}));
    const Env *env = calls.env.get();
    StringAllocations record;
    auto text = [](const char *t) { return t ? Value::string(t) : Value::null_of(TypeInterpretation::STRING); };
    // Datetimes: the default layout, a format, and the calendar form, which formats with the
    // default layout too; a null format is logged and unknown, a null datetime null.
    const std::vector<Value> plain = calls.values("format_datetime(value(\"dt\"))");
    EXPECT_EQ(plain[0], text(format_datetime_vantrel(env, NO_ROW, NO_COLUMN, &record, stamp, nullptr)));
    EXPECT_TRUE(plain[1].is_null());
    EXPECT_EQ(calls.values("format_datetime(\"iso 8601\", value(\"dt\"))")[0], plain[0]);
    EXPECT_EQ(calls.values("format_datetime(value(\"dt\"), \"YYYY-MM-DD HH:mm\")")[0],
              text(format_datetime_vantrel(env, NO_ROW, NO_COLUMN, &record, stamp, "YYYY-MM-DD HH:mm")));
    EXPECT_TRUE(calls.log().empty());
    for (const char *call : {"format_datetime(value(\"dt\"), value(\"f\"))", "format_datetime(\"standard\", value(\"dt\"), value(\"f\"))"}) {
        const std::vector<Value> v = calls.values(call);
        EXPECT_TRUE(v[0].is_unknown()) << call;
        EXPECT_TRUE(v[1].is_null()) << call;
        const std::vector<std::string> log = calls.log();
        ASSERT_EQ(log.size(), 1u) << call;
        EXPECT_TRUE(contains(log[0], "format_datetime() got a null format string")) << call;
    }
    EXPECT_NE(calls.typing_error("format_datetime(\"no such calendar\", value(\"dt\"))").find("Calendar lookup error - "),
              std::string::npos);
    // Periods: the calendar the period carries, with and without a format.
    const Value quarter = calls.values("period(\"year-quarter\", value(\"d\"))")[0];
    const std::uint64_t periods = address_of(*quarter.calendar());
    const std::vector<Value> formatted = calls.values("format_period(period(\"year-quarter\", value(\"d\")))");
    EXPECT_EQ(formatted[0], text(format_period_vantrel(env, NO_ROW, NO_COLUMN, &record, periods, quarter.period_index(), nullptr)));
    EXPECT_TRUE(formatted[1].is_null());
    const std::vector<Value> null_format = calls.values("format_period(period(\"year-quarter\", value(\"d\")), value(\"f\"))");
    EXPECT_TRUE(null_format[0].is_unknown());
    EXPECT_TRUE(null_format[1].is_null());
    EXPECT_TRUE(contains(calls.log().at(0), "format_period() got a null format string"));
    // Time texts: a null format reads as the empty one (no message), a null text is null.
    const std::vector<Value> times = calls.values("format_time(value(\"t\"), \"h:m\")");
    EXPECT_EQ(times[0], Value::string("1:30:00"));
    EXPECT_TRUE(times[1].is_null());
    EXPECT_EQ(calls.values("format_time(value(\"t\"), value(\"f\"))")[0],
              text(format_time_vantrel(env, NO_ROW, NO_COLUMN, &record, "1:30", "")));
    EXPECT_TRUE(calls.log().empty());
    // Numbers: fixed100 and double each through their own formatter; a null format logged and
    // unknown.
    const std::vector<Value> numbers = calls.values("format_number(value(\"x\"), \"#,##0.00\")");
    EXPECT_EQ(numbers[0], Value::string(NumericFormat(env->locale(), "#,##0.00").format(Fixed100Value::from_raw(-123456))));
    EXPECT_TRUE(numbers[1].is_null());
    EXPECT_EQ(calls.value("format_number(value(\"x\"), \"0.0\")"), Value::string("-1234.6"));
    EXPECT_EQ(calls.value("format_number(2.25, \"0.0\")"), Value::string(NumericFormat(env->locale(), "0.0").format(DoubleValue::from_raw(2.25))));
    EXPECT_TRUE(calls.log().empty());
    EXPECT_TRUE(calls.value("format_number(value(\"x\"), value(\"f\"))").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "format_number() got a null format string"));
}

} // namespace
} // namespace annotated_test
