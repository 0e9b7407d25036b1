#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"

#include "tests/table/calendar_test_support.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;


TEST(PeriodIndexValue, ReservedValues) {
    EXPECT_EQ(PeriodIndexValue::null().raw(), static_cast<std::int32_t>(0x80000001u));
    EXPECT_EQ(PeriodIndexValue::unknown().raw(), static_cast<std::int32_t>(0x80000000u));
    EXPECT_TRUE(PeriodIndexValue().is_null());
    EXPECT_THROW_MESSAGE((void)PeriodIndexValue::null().index(), InternalError,
                         internal_text("null period index value"));
    EXPECT_THROW_MESSAGE((void)PeriodIndexValue::unknown().index(), InternalError,
                         internal_text("unknown period index value"));
    EXPECT_EQ(PeriodIndexValue::from_index(-2147483646).index(), -2147483646);
    EXPECT_EQ(PeriodIndexValue::from_index(2147483647).index(), 2147483647);
    for (std::int64_t bad : {std::int64_t(-2147483647), std::int64_t(-2147483647) - 1, std::int64_t(2147483648)}) {
        EXPECT_THROW_MESSAGE((void)PeriodIndexValue::from_index(bad), InternalError,
                             internal_text("period index value out of range"));
    }
}

TEST(PeriodCalendarBase, FormatFallsBackToDefaultAndEqualityFollowsIt) {
    StandardYearQuarterPeriodCalendar a;
    StandardYearQuarterPeriodCalendar b;
    OffsetYearQuarterPeriodCalendar other_kind(1);
    EXPECT_EQ(a.format(), "YYYY \\QQ");
    EXPECT_EQ(a.kind(), 3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == other_kind);
    // A stored format equal to the default is the same calendar as none stored.
    a.set_format("YYYY \\QQ");
    EXPECT_TRUE(a == b);
    a.set_format("QQ YYYY");
    EXPECT_EQ(a.format(), "QQ YYYY");
    EXPECT_FALSE(a == b);
}

TEST(PeriodCalendarBase, FormatTextSurvivesReplacement) {
    StandardYearPeriodCalendar a;
    a.set_format("first format, long enough to live on the heap");
    std::string handed_out = a.format();
    a.set_format("second");
    EXPECT_EQ(handed_out, "first format, long enough to live on the heap");
    EXPECT_EQ(a.format(), "second");
}

TEST(PeriodCalendarBase, ConcurrentSetAndRead) {
    auto cal = std::make_shared<const StandardYearPeriodCalendar>();
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) cal->set_format(i % 2 ? "YYYY (odd format text padded)" : "YY");
    });
    for (int i = 0; i < 2000; ++i) {
        std::string f = cal->format();
        EXPECT_TRUE(f == "YYYY" || f == "YY" || f == "YYYY (odd format text padded)") << f;
    }
    writer.join();
}
