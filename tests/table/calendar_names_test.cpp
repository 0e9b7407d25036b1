#include "table/calendar/calendar_names.hpp"
#include "tests/table/calendar_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;

TEST(CalendarNames, PeriodElements) {
    EXPECT_EQ(string_to_period_element("Year-Quarter"), PeriodElement::YEAR_QUARTER);
    EXPECT_EQ(string_to_period_element("QUARTER"), PeriodElement::QUARTER);
    EXPECT_EQ(string_to_period_element("unknown-deprecated"), PeriodElement::UNKNOWN_DEPRECATED);
    EXPECT_THROW_MESSAGE(string_to_period_element("quarters"), VantrelError,
                         "quarters is not a valid period-type. Valid choices: year-half, year-tertile, year-quarter, "
                         "year-month, year-week, year, half, tertile, quarter, month, week");
    for (int e = 0; e <= 11; ++e) {
        const auto element = static_cast<PeriodElement>(e);
        EXPECT_EQ(string_to_period_element(period_element_to_string(element)), element);
        EXPECT_EQ(is_valid_period_type(period_element_to_string(element)), e != 11);
    }
    EXPECT_FALSE(is_valid_period_type("unknown-deprecated"));
    EXPECT_TRUE(is_valid_period_type("Year-Week"));
    EXPECT_EQ(default_format_for_period_element(PeriodElement::UNKNOWN_DEPRECATED), "");
    EXPECT_EQ(default_format_for_period_element(PeriodElement::MONTH), "MMM");
    EXPECT_EQ(default_format_for_period_element(PeriodElement::YEAR_MONTH), "YYYY \\MMM");
    EXPECT_THROW_MESSAGE(period_element_to_string(static_cast<PeriodElement>(12)), InternalError,
                         internal_text("Unknown Period Element"));
    EXPECT_THROW_MESSAGE(default_format_for_period_element(static_cast<PeriodElement>(200)), InternalError,
                         internal_text("Unknown Period Element"));
}

TEST(CalendarNames, MonthsWeekdaysPatterns) {
    EXPECT_EQ(month_from_name("SEPTEMBER"), 9);
    EXPECT_EQ(month_from_name("sept"), std::nullopt);
    EXPECT_EQ(month_from_name(""), std::nullopt);
    EXPECT_EQ(weekday_number("sun"), std::nullopt);
    EXPECT_EQ(weekday_number("Saturday"), 7);
    EXPECT_EQ(weekday_number("unknown"), std::nullopt);
    EXPECT_EQ(weekday_names[1], "sunday");
    EXPECT_EQ(fiscal_type_code("445"), 1);
    EXPECT_EQ(fiscal_type_code("4-5-4"), 2);
    EXPECT_EQ(fiscal_type_code("544"), 3);
    EXPECT_EQ(fiscal_type_code("4-4-4"), std::nullopt);
    EXPECT_EQ(fiscal_type_name(3), "5-4-4");
    EXPECT_TRUE(names_equal("Offset July", "OFFSET july"));
    EXPECT_FALSE(names_equal("offset", "offsets"));
}

// The lookup tables agree with the name lists: every month and weekday name finds its own
// position, every pattern text its code, and every code its canonical text.
TEST(CalendarNames, NumberTablesAgreeWithTheNameLists) {
    ASSERT_EQ(month_numbers.size(), 12u);
    for (std::size_t i = 0; i < month_numbers.size(); ++i) {
        EXPECT_EQ(month_numbers[i].name, month_names[i]);
        EXPECT_EQ(month_numbers[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(month_from_name(lower_case(month_names[i])), static_cast<int>(i) + 1);
    }
    ASSERT_EQ(weekday_numbers.size(), 7u);
    for (const NumberedName &entry : weekday_numbers) {
        EXPECT_EQ(weekday_names[static_cast<std::size_t>(entry.number)], entry.name);
        std::string shouted(entry.name);
        for (char &c : shouted) c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(weekday_number(shouted), entry.number);
    }
    for (const NumberedName &entry : fiscal_type_codes) {
        EXPECT_EQ(fiscal_type_code(entry.name), entry.number);
        // The canonical text of a code reads back as the same code.
        EXPECT_EQ(fiscal_type_code(fiscal_type_name(entry.number)), entry.number);
    }
    EXPECT_EQ(fiscal_type_names[1], "4-4-5");
    EXPECT_EQ(fiscal_type_names[2], "4-5-4");
    EXPECT_THROW(fiscal_type_name(0), InternalError);
    EXPECT_THROW(fiscal_type_name(4), InternalError);
}
