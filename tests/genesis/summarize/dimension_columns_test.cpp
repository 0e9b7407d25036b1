// Dimension output columns: one cell per group from its first row, date roll-ups, identity columns.
#include "genesis/summarize/dimension_columns.hpp"

#include "summarize_test_support.hpp"
#include "table/calendar/calendar_manager.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;
using Table::WorkingSet;
using Table::WorkingSetBreaks;

namespace {

WorkingSet ws_of(std::vector<std::uint32_t> rows) { return WorkingSet(rows.size(), rows.data()); }

} // namespace

TEST(DimensionColumns, FirstRowOfEachGroupThroughTheWorkingSet) {
    Logger logger(Logger::Sink{});
    RawColumn in = column_of<std::int32_t>("d", int_type(4), {10, 20, std::nullopt, 40, 50});
    in.properties().system().set(Table::ColumnProperties::FORMAT_PROPERTY, "#,##0");
    in.update_min_max_properties();
    const WorkingSet ws = ws_of({4, 1, 3, 2, 0});
    Table::ColumnProperties given;
    given.system().set(Table::ColumnProperties::LABEL_PROPERTY, "Dim");
    const RawColumn out = make_and_populate_dimension_column(in, std::nullopt, &ws, WorkingSetBreaks({0, 2, 3, 5}), given, logger);
    EXPECT_EQ(column_texts(out), (std::vector<std::string>{"50", "40", "NULL"}));
    EXPECT_EQ(*out.properties().system().find(Table::ColumnProperties::FORMAT_PROPERTY), "#,##0");
    EXPECT_EQ(*out.properties().system().find(Table::ColumnProperties::LABEL_PROPERTY), "Dim");
    EXPECT_EQ(*out.properties().system().find(Table::ColumnProperties::MIN_VALUE_PROPERTY), "40");
    EXPECT_EQ(*out.properties().system().find(Table::ColumnProperties::MAX_VALUE_PROPERTY), "50");
}

TEST(DimensionColumns, GroupCountsAtTheEdges) {
    Logger logger(Logger::Sink{});
    const RawColumn in = column_of<std::int16_t>("d", int_type(2), {7, 7, 9});
    // No groups: no rows.
    EXPECT_EQ(make_and_populate_dimension_column(in, std::nullopt, nullptr, WorkingSetBreaks(), {}, logger).row_count(), 0u);
    // One group over all rows without a working set reads its first row (not a null).
    EXPECT_EQ(column_texts(make_and_populate_dimension_column(in, std::nullopt, nullptr, WorkingSetBreaks({0, 2}), {}, logger)),
              std::vector<std::string>{"7"});
    // One group of an empty selection is null.
    const WorkingSet empty(std::uint64_t(0));
    EXPECT_EQ(column_texts(make_and_populate_dimension_column(in, std::nullopt, &empty, WorkingSetBreaks({0, 0}), {}, logger)),
              std::vector<std::string>{"NULL"});
    // Two groups in an empty selection cannot be.
    try {
        make_and_populate_dimension_column(in, std::nullopt, &empty, WorkingSetBreaks({0, 0, 0}), {}, logger);
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion failed: row_count == 0"), std::string::npos);
    }
}

TEST(DimensionColumns, DatesRollUpToPeriods) {
    Logger logger(Logger::Sink{});
    Table::Calendar::CalendarManager manager;
    const Table::PeriodCalendarPtr months =
        manager.default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    ASSERT_TRUE(months);
    // 2000-01-01 is day 0; day 40 is in February, day 400 in February 2001.
    RawColumn in = column_of<std::int32_t>("d", date_type(), {0, 40, std::nullopt, 400}, {});
    const ColumnType period = ColumnType(Table::ColumnType::period_column(4, TypeSignedness::SIGNED).code(), months);
    const RawColumn out = make_and_populate_dimension_column(in, period, nullptr, WorkingSetBreaks({0, 1, 2, 3, 4}), {}, logger);
    ASSERT_TRUE(out.type().is_period());
    EXPECT_TRUE(out.type().is_nullable());
    std::vector<std::string> texts;
    for (std::uint32_t r = 0; r < 4; ++r) {
        const auto raw = out.cells<std::int32_t>()[r];
        texts.push_back(raw == PeriodIndexValue::null().raw() ? "NULL" : months->format(PeriodIndexValue::from_raw(raw)));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{months->format(months->period(DateValue::from_raw(0))),
                                               months->format(months->period(DateValue::from_raw(40))), "NULL",
                                               months->format(months->period(DateValue::from_raw(400)))}));
    EXPECT_NE(texts[0], texts[1]);
    // Only a date can be rolled up.
    const RawColumn ints = column_of<std::int32_t>("i", int_type(4), {1});
    EXPECT_THROW(make_and_populate_dimension_column(ints, period, nullptr, WorkingSetBreaks({0, 1}), {}, logger),
                 AssertionFailureError);
}

TEST(DimensionColumns, IdentityColumns) {
    RawColumn with_null("s", ColumnType::string_column(1).with_nulls(), 5);
    _fill_identity_column(with_null, true);
    const std::uint8_t *a = with_null.cells<std::uint8_t>();
    EXPECT_EQ((std::vector<int>{a[0], a[1], a[2], a[3], a[4]}), (std::vector<int>{255, 0, 1, 2, 3}));
    RawColumn plain("i", int_type(2), 5);
    _fill_identity_column(plain, false);
    EXPECT_EQ(column_texts(plain), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    RawColumn too_long("i", int_type(1), 128);
    EXPECT_THROW(_fill_identity_column(too_long, false), AssertionFailureError);
}

namespace {

// A calendar that places every day but day 5 in the period of its own number.
class PickyCalendar : public Table::Calendar::PeriodCalendar {
public:
    PickyCalendar() : PeriodCalendar(Table::Calendar::CalendarType::CUSTOM) {}
    std::string describe() const override { return "picky"; }
    std::string default_format() const override { return "P"; }
    PeriodIndexValue period(DateValue date) const override {
        if (date.raw() == 5) throw Table::Calendar::CustomPeriodError("Day 5 is not in the calendar");
        return PeriodIndexValue::from_index(date.raw());
    }
};

} // namespace

// A date the calendar cannot place: the group's period is unknown, and every row of the group is
// logged (unknown dates skipped, a null date passed on as null).
TEST(DimensionColumns, UnplacedDatesAreUnknownAndLogged) {
    std::vector<std::string> errors;
    Logger logger([&](const Logger &, const LogEntry &entry) {
        if (entry.level == LogLevel::ERROR) errors.push_back(entry.message);
    });
    auto calendar = std::make_shared<const PickyCalendar>();
    const ColumnType period(Table::ColumnType::period_column(4, TypeSignedness::SIGNED).code(), calendar);
    const RawColumn in = column_of<std::int32_t>("d", date_type(), {5, 5, 5, 0, 9}, {});
    const RawColumn out = make_and_populate_dimension_column(in, period, nullptr, WorkingSetBreaks({0, 3, 4, 5}), {}, logger);
    EXPECT_TRUE(out.type().is_unknowable());
    const std::int32_t *cells = out.cells<std::int32_t>();
    EXPECT_EQ((std::vector<std::int32_t>{cells[0], cells[1], cells[2]}),
              (std::vector<std::int32_t>{PeriodIndexValue::unknown().raw(), 0, 9}));
    EXPECT_EQ(errors, std::vector<std::string>(3, "Day 5 is not in the calendar"));
}
