// The reader base's value intake as tables of cases: each text of each column type with the cell
// it gives and the message it logs; typed values through the conversion table.
#include "reader/reader_base.hpp"

#include "tests/reader/reader_base_support.hpp"

#include "table/calendar/calendar.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;
using Vantrel::ChunkTable::ChunkVectorType;

struct IntakeCase {
    ChunkVectorType type;
    std::string text;
    std::string cell;
    // The message after the column's context ("In column "c": "), or empty for none.
    std::string message;
    bool trim = true;
    std::string input_format = "";
};

std::string describe(const IntakeCase &c) {
    return describe_column_type(c.type) + " " + quote(c.text) + (c.trim ? "" : " untrimmed");
}

// Each case read alone into a fresh column: its cell and its log.
void run_cases(const std::vector<IntakeCase> &cases, const std::function<void(ReaderBaseColumn &)> &adjust = {}) {
    Table::Calendar::CalendarManager calendars;
    for (const IntakeCase &c : cases) {
        Logger logger = quiet_logger();
        ReaderBaseOptions options;
        options.trim = c.trim;
        options.locale = "en_US";
        ReaderBase reader("test.csv", options, logger, calendars);
        ReaderBaseColumn settings;
        settings.type = c.type;
        if (!c.input_format.empty()) settings.input_format = c.input_format;
        if (c.type == ChunkVectorType::period)
            settings.calendar = calendars.lookup(Name("Standard")).period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
        if (adjust) adjust(settings);
        const std::uint64_t id = reader.declare_column(Name("c"), Origin("script", 1, 1), settings);
        reader.add_string(id, c.text);
        auto table = reader.finish_table();
        auto raw = release_table(table);
        EXPECT_EQ(cell_text(raw.columns.at(0), 0), c.cell) << describe(c);
        std::vector<std::string> errors;
        for (const auto &entry : logger.entries())
            if (entry.level == LogLevel::ERROR) errors.push_back(entry.message);
        if (c.message.empty()) {
            EXPECT_TRUE(errors.empty()) << describe(c) << ": " << (errors.empty() ? "" : errors[0]);
        } else {
            ASSERT_EQ(errors.size(), 1u) << describe(c);
            EXPECT_EQ(errors[0], "In column \"c\": " + c.message) << describe(c);
        }
    }
}

TEST(ReaderBaseIntake, IntegerTexts) {
    using T = ChunkVectorType;
    run_cases({
        {T::integer, "42", "42", ""},
        {T::integer, "+42", "42", ""},
        {T::integer, " 42", "42", "", false},
        {T::integer, "42 ", "<error>", "Cannot parse integer value \"42 \"", false},
        {T::integer, "42 ", "42", ""},
        {T::integer, "42-", "-42", ""},
        {T::integer, "-12-", "12", ""},
        {T::integer, "-", "<error>", "Cannot parse integer value \"-\""},
        {T::integer, "", "<null>", ""},
        {T::integer, "9223372036854775807", "9223372036854775807", ""},
        {T::integer, "-9223372036854775806", "-9223372036854775806", ""},
        {T::integer, "9223372036854775808", "<error>", "Value is out of range for integer type: 9223372036854775808"},
        {T::integer, "-9223372036854775807", "<error>", "Value is out of range for integer type: -9223372036854775807"},
        {T::integer, "9223372036854775807-", "<error>", "Value is out of range for integer type: 9223372036854775807-"},
        {T::integer, "1,000", "<error>", "Cannot parse integer value \"1,000\""},
        {T::integer, "12.0", "<error>", "Cannot parse integer value \"12.0\""},
        {T::integer, std::string("\0" "5", 2), "<null>", ""},
    });
}

TEST(ReaderBaseIntake, Fixed100Texts) {
    using T = ChunkVectorType;
    run_cases({
        {T::fixed100, "12", "f:1200", ""},
        {T::fixed100, "12.5", "f:1250", ""},
        {T::fixed100, "12,5", "f:1250", ""},
        {T::fixed100, "12.30", "f:1230", ""},
        {T::fixed100, "12.34", "f:1234", ""},
        {T::fixed100, "12.", "f:1200", ""},
        {T::fixed100, "12.000", "f:1200", ""},
        {T::fixed100, "12.345", "<error>", "Value is out of range for fixed100 type: 12.345"},
        {T::fixed100, "1.5-", "f:-150", ""},
        {T::fixed100, "-1.5", "f:-150", ""},
        {T::fixed100, ".5", "f:50", ""},
        {T::fixed100, "1,234.56", "<error>", "Cannot parse fixed100 value \"1,234.56\""},
        {T::fixed100, "1.5e3", "<error>", "Value is out of range for fixed100 type: 1.5e3"},
        {T::fixed100, " 1.5", "f:150", "", false},
        {T::fixed100, "1.5 ", "<error>", "Cannot parse fixed100 value \"1.5 \"", false},
        {T::fixed100, "92233720368547758.07", "f:9223372036854775807", ""},
        {T::fixed100, "92233720368547758.08", "<error>", "Value is out of range for fixed100 type: 92233720368547758.08"},
        {T::fixed100, "", "<null>", ""},
    });
}

TEST(ReaderBaseIntake, DoubleTexts) {
    using T = ChunkVectorType;
    run_cases({
        {T::double_, "1,5", "d:1.5", ""},
        {T::double_, "2.5E3", "d:2500", ""},
        {T::double_, ".5", "d:0.5", ""},
        {T::double_, "5.", "d:5", ""},
        {T::double_, "+5", "d:5", ""},
        {T::double_, "2.5-", "d:-2.5", ""},
        {T::double_, " 1", "<error>", "Value is out of range for double type:  1", false},
        {T::double_, "NaN", "<error>", ""},
        {T::double_, "nan(123)", "<error>", ""},
        {T::double_, "-Infinity", "<error>", ""},
        {T::double_, "inf", "<error>", ""},
        {T::double_, "1e999", "<error>", "Value is out of range for double type: 1e999"},
        {T::double_, "1e-999", "d:0", ""},
        {T::double_, "abc", "<error>", "Value is out of range for double type: abc"},
        {T::double_, "1e", "<error>", "Value is out of range for double type: 1e"},
        {T::double_, ".", "<error>", "Value is out of range for double type: ."},
    });
}

TEST(ReaderBaseIntake, StringBooleanDateAndDatetimeTexts) {
    using T = ChunkVectorType;
    run_cases({
        {T::string, "", "<null>", ""},
        {T::string, "  x  ", "x", ""},
        {T::string, "  x  ", "  x  ", "", false},
        {T::string, std::string("a\0b", 3), "<error>",
         "Could not decode string. This probably means the input is not in the encoding specified."},
        {T::boolean, "True", "true", ""},
        {T::boolean, "false", "false", ""},
        {T::boolean, "", "<null>", ""},
        {T::boolean, "yes", "<error>", "Cannot parse boolean value \"yes\" with the default format (looking for \"True\" or \"False\")"},
        {T::boolean, "ja", "<error>", "Cannot parse boolean value \"ja\" with format \"Yes;No\"", true, "Yes;No"},
        {T::boolean, "no", "false", "", true, "Yes;No"},
        {T::date, "31.12.2020", "2020/12/31", "", true, "DD.MM.YYYY"},
        {T::date, "2020-12-31", "<error>", "Cannot parse date value \"2020-12-31\" with format \"DD.MM.YYYY\"", true, "DD.MM.YYYY"},
        {T::date, "", "<null>", "", true, "DD.MM.YYYY"},
        {T::date, "2020/02/30", "<error>", "Cannot parse date value \"2020/02/30\" with format \"YYYY/MM/DD\""},
        {T::datetime, "2020/06/01 12:00:00", "2020/06/01 12:00:00", ""},
        {T::datetime, "2020-06-01", "<error>", "Cannot parse datetime value \"2020-06-01\" with format \"YYYY/MM/DD hh:mm:ss\""},
        {T::period, "", "<null>", ""},
    });
}

TEST(ReaderBaseIntake, PeriodTextsUseTheCalendarsFormat) {
    Table::Calendar::CalendarManager calendars;
    const auto months = calendars.lookup(Name("Standard")).period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const std::string march = "p:" + std::to_string(months->parse("2021/03", "YYYY/MM", 1900).raw());
    run_cases({
        {ChunkVectorType::period, "2021/03", march, ""},
        {ChunkVectorType::period, "2021-03", march, "", true, "YYYY-MM"},
    });
    Logger logger = quiet_logger();
    ReaderBase reader("p.csv", {}, logger, calendars);
    ReaderBaseColumn settings;
    settings.type = ChunkVectorType::period;
    settings.calendar = months;
    const auto id = reader.declare_column(Name("m"), Origin(), settings);
    reader.add_string(id, "2021-13");
    ASSERT_EQ(logger.entries().size(), 1u);
    EXPECT_EQ(logger.entries()[0].message.rfind("In column \"m\": Cannot parse period value \"2021-13\" with format \"YYYY/MM\": ", 0), 0u)
        << logger.entries()[0].message;
}

TEST(ReaderBaseIntake, DatetimeTimeZones) {
    using T = ChunkVectorType;
    run_cases({{T::datetime, "2020/06/01 12:00:00", "2020/06/01 10:00:00", ""},
               {T::datetime, "2020/01/01 00:30:00", "2019/12/31 23:30:00", ""}},
              [](ReaderBaseColumn &s) { s.input_time_zone = "Europe/Berlin"; });
    run_cases({{T::datetime, "2020/06/01 12:00:00", "<error>", "Unknown timezone: Mars/Olympus"},
               {T::datetime, "", "<error>", "Unknown timezone: Mars/Olympus"}},
              [](ReaderBaseColumn &s) { s.input_time_zone = "Mars/Olympus"; });
}

TEST(ReaderBaseIntake, NullTextsComeBeforeParsing) {
    using T = ChunkVectorType;
    auto with_na = [](ReaderBaseColumn &s) { s.null_texts = {"N/A"}; };
    run_cases({{T::integer, "N/A", "<null>", ""},
               {T::double_, "N/A", "<null>", ""},
               {T::date, "N/A", "<null>", ""},
               {T::string, "N/A", "<null>", ""},
               {T::integer, " N/A", "<null>", ""},
               {T::integer, " N/A", "<error>", "Cannot parse integer value \" N/A\"", false}},
              with_na);
}

// Typed values through the conversion table.
TEST(ReaderBaseIntake, TypedValuesAreConverted) {
    Table::Calendar::CalendarManager calendars;
    struct Case {
        ChunkVectorType type;
        std::function<void(ReaderBase &, std::uint64_t)> add;
        std::string cell;
        std::string message;
    };
    using T = ChunkVectorType;
    const std::vector<Case> cases = {
        {T::boolean, [](ReaderBase &r, auto id) { r.add_integer(id, IntegerValue::from_value(5)); }, "true", ""},
        {T::boolean, [](ReaderBase &r, auto id) { r.add_double(id, DoubleValue::from_value(0.0)); }, "false", ""},
        {T::date, [](ReaderBase &r, auto id) { r.add_integer(id, IntegerValue::from_value(5)); }, "<error>",
         "Cannot add integer value to date column"},
        {T::integer, [](ReaderBase &r, auto id) { r.add_boolean(id, BooleanValue::from_bool(true)); }, "<error>",
         "Cannot add boolean value to integer column"},
        {T::integer, [](ReaderBase &r, auto id) { r.add_fixed100(id, Fixed100Value::from_raw(250)); }, "3", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_fixed100(id, Fixed100Value::from_raw(-250)); }, "-3", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_fixed100(id, Fixed100Value::from_raw(249)); }, "2", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_double(id, DoubleValue::from_value(2.5)); }, "3", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_double(id, DoubleValue::from_value(-2.5)); }, "-3", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_double(id, DoubleValue::from_value(1e19)); }, "<error>",
         "Value is out of range for integer type: " + DoubleValue::from_value(1e19).to_string()},
        {T::fixed100, [](ReaderBase &r, auto id) { r.add_integer(id, IntegerValue::from_value(7)); }, "f:700", ""},
        {T::fixed100, [](ReaderBase &r, auto id) { r.add_double(id, DoubleValue::from_value(0.125)); }, "f:13", ""},
        {T::fixed100, [](ReaderBase &r, auto id) { r.add_integer(id, IntegerValue::from_value(92233720368547759)); },
         "<error>", "Value is out of range for fixed100 type: " + IntegerValue::from_value(92233720368547759).to_string()},
        {T::double_, [](ReaderBase &r, auto id) { r.add_fixed100(id, Fixed100Value::from_raw(150)); }, "d:1.5", ""},
        {T::string, [](ReaderBase &r, auto id) { r.add_integer(id, IntegerValue::from_value(12), "0012"); }, "0012", ""},
        {T::string, [](ReaderBase &r, auto id) { r.add_integer(id, IntegerValue::from_value(12)); },
         IntegerValue::from_value(12).to_string(), ""},
        {T::datetime, [](ReaderBase &r, auto id) { r.add_date(id, DateValue::from_raw(0)); }, "2000/01/01 00:00:00", ""},
        {T::datetime, [](ReaderBase &r, auto id) { r.add_date(id, DateValue::null()); }, "<null>", ""},
        {T::date, [](ReaderBase &r, auto id) {
             r.add_datetime(id, DateTimeValue::combine(DateValue::from_raw(31), TimeValue::from_raw(5000)));
         }, "2000/02/01", ""},
        {T::date, [](ReaderBase &r, auto id) {
             r.add_datetime(id, DateTimeValue::combine(DateValue::unknown(), TimeValue::from_raw(0)));
         }, "<error>", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_null(id); }, "<null>", ""},
        {T::integer, [](ReaderBase &r, auto id) { r.add_error(id); }, "<error>", ""},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        Logger logger = quiet_logger();
        ReaderBase reader("t", {}, logger, calendars);
        ReaderBaseColumn settings;
        settings.type = c.type;
        const auto id = reader.declare_column(Name("c"), Origin(), settings);
        c.add(reader, id);
        reader.add_integer(NO_COLUMN, IntegerValue::from_value(1));
        auto table = reader.finish_table();
        auto raw = release_table(table);
        EXPECT_EQ(cell_text(raw.columns.at(0), 0), c.cell) << "case " << k;
        std::vector<LogEntry> entries;
        for (const auto &entry : logger.entries())
            if (entry.level != LogLevel::INFO) entries.push_back(entry);
        if (c.message.empty()) {
            EXPECT_TRUE(entries.empty()) << "case " << k << ": " << entries[0].message;
        } else {
            ASSERT_EQ(entries.size(), 1u) << "case " << k;
            EXPECT_EQ(entries[0].message, "In column \"c\": " + c.message) << "case " << k;
        }
    }
}

TEST(ReaderBaseIntake, UntypedColumnsKeepTypedValuesForInference) {
    Table::Calendar::CalendarManager calendars;
    Logger logger = quiet_logger();
    ReaderBase reader("t", {}, logger, calendars);
    const auto a = reader.source_column(Name("a"));
    const auto b = reader.source_column(Name("b"));
    reader.add_integer(a, IntegerValue::from_value(3), "3");
    reader.add_date(b, DateValue::from_raw(0), "");
    reader.end_record();
    reader.add_double(a, DoubleValue::from_value(0.5), "0.5");
    reader.add_boolean(b, BooleanValue::null());
    reader.end_record();
    auto table = reader.finish_table();
    auto raw = release_table(table);
    EXPECT_EQ(column_texts(raw.columns[0]), (std::vector<std::string>{"d:3", "d:0.5"}));
    EXPECT_EQ(column_texts(raw.columns[1]), (std::vector<std::string>{"2000/01/01", "<null>"}));
}

TEST(ReaderBaseIntake, ContextFunctionReplacesTheColumnContext) {
    Table::Calendar::CalendarManager calendars;
    Logger logger = quiet_logger();
    ReaderBaseOptions options;
    options.column_context_function = [](const Name &n) { return "At key " + n.text(); };
    ReaderBase reader("t", options, logger, calendars);
    ReaderBaseColumn settings;
    settings.type = ChunkVectorType::integer;
    const auto id = reader.declare_column(Name("k"), Origin(), settings);
    reader.add_string(id, "x");
    ASSERT_EQ(logger.entries().size(), 1u);
    EXPECT_EQ(logger.entries()[0].message, "At key k: Cannot parse integer value \"x\"");
}

} // namespace
