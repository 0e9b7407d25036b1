// The standard calendars: years from January, halves, tertiles, quarters and months.
// Index 0 is the period that contains 2000-01-01.
#pragma once

#include "table/calendar/month_based_calendar.hpp"

namespace Vantrel::Table::Calendar {

class StandardYearPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    StandardYearPeriodCalendar() : MonthBasedPeriodCalendar(CalendarType::STANDARD_YEAR, PeriodElement::YEAR, false, 1) {}
};

class StandardYearHalfPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    StandardYearHalfPeriodCalendar()
        : MonthBasedPeriodCalendar(CalendarType::STANDARD_YEAR_HALF, PeriodElement::YEAR_HALF, false, 1) {}
};

class StandardYearTertilePeriodCalendar : public MonthBasedPeriodCalendar {
public:
    StandardYearTertilePeriodCalendar()
        : MonthBasedPeriodCalendar(CalendarType::STANDARD_YEAR_TERTILE, PeriodElement::YEAR_TERTILE, false, 1) {}
};

class StandardYearQuarterPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    StandardYearQuarterPeriodCalendar()
        : MonthBasedPeriodCalendar(CalendarType::STANDARD_YEAR_QUARTER, PeriodElement::YEAR_QUARTER, false, 1) {}
};

class StandardYearMonthPeriodCalendar : public MonthBasedPeriodCalendar {
public:
    StandardYearMonthPeriodCalendar()
        : MonthBasedPeriodCalendar(CalendarType::STANDARD_YEAR_MONTH, PeriodElement::YEAR_MONTH, false, 1) {}
};

} // namespace Vantrel::Table::Calendar
