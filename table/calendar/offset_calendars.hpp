// The offset calendars: standard calendars whose year starts in another month. The offset
// year that starts on the first of month o of calendar year Y - 1 is labelled Y. The month
// calendar keeps the standard month index (the same integer the standard month calendar gives)
// and only numbers and labels months by the offset year.
#pragma once

#include "table/calendar/month_based_calendar.hpp"

namespace Vantrel::Table::Calendar {

class OffsetYearPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    explicit OffsetYearPeriodCalendar(std::uint8_t month_offset)
        : MonthBasedPeriodCalendar(CalendarType::OFFSET_YEAR, PeriodElement::YEAR, true, month_offset) {}
};

class OffsetYearHalfPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    explicit OffsetYearHalfPeriodCalendar(std::uint8_t month_offset)
        : MonthBasedPeriodCalendar(CalendarType::OFFSET_YEAR_HALF, PeriodElement::YEAR_HALF, true, month_offset) {}
};

class OffsetYearTertilePeriodCalendar : public MonthBasedPeriodCalendar {
public:
    explicit OffsetYearTertilePeriodCalendar(std::uint8_t month_offset)
        : MonthBasedPeriodCalendar(CalendarType::OFFSET_YEAR_TERTILE, PeriodElement::YEAR_TERTILE, true,
                                   month_offset) {}
};

class OffsetYearQuarterPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    explicit OffsetYearQuarterPeriodCalendar(std::uint8_t month_offset)
        : MonthBasedPeriodCalendar(CalendarType::OFFSET_YEAR_QUARTER, PeriodElement::YEAR_QUARTER, true,
                                   month_offset) {}
};

class OffsetYearMonthPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    explicit OffsetYearMonthPeriodCalendar(std::uint8_t month_offset)
        : MonthBasedPeriodCalendar(CalendarType::OFFSET_YEAR_MONTH, PeriodElement::YEAR_MONTH, true, month_offset) {}
};

} // namespace Vantrel::Table::Calendar
