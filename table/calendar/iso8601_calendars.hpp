// The ISO 8601 calendars: week-based years and their Monday-to-Sunday weeks. Week 1 of a
// year is the week that holds the year's first Thursday; a year has 52 or 53 weeks. The week
// calendar gives every year 53 index slots.
#pragma once

#include "table/calendar/period_calendar.hpp"
#include "table/calendar/period_text.hpp"

#include <boost/date_time/gregorian/gregorian_types.hpp>

namespace Vantrel::Table::Calendar {

// The Thursday of week 1 of an ISO year; the year must lie in 1400..9999 (the date library's
// bad-year error otherwise).
boost::gregorian::date iso_week1_thursday(std::int64_t year);
// Whether an ISO year has 53 weeks.
bool iso_year_has_53_weeks(std::int64_t year);

class Iso8601YearPeriodCalendar : public PeriodCalendar {
public:
    using PeriodCalendar::first;
    using PeriodCalendar::last;

    Iso8601YearPeriodCalendar() : PeriodCalendar(CalendarType::ISO8601_YEAR) {}

    std::string describe() const override { return "iso 8601 year"; }
    std::string calendar_name() const override { return "iso 8601"; }
    PeriodIndexValue period(DateValue date) const override;
    DateValue first(PeriodIndexValue period, PeriodElement element) const override;
    DateValue first(PeriodIndexValue period) const override;
    DateValue last(PeriodIndexValue period, PeriodElement element) const override;
    DateValue last(PeriodIndexValue period) const override;
    bool has_element(PeriodElement element) const override { return element == PeriodElement::YEAR; }
    PeriodElement element() const override { return PeriodElement::YEAR; }
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY"; }
    void check_format(const char *format) const override;

protected:
    PeriodIndexValue _parse_text(std::string_view text, const char *format, std::int32_t flags) const override;
    std::string _format_index(PeriodIndexValue::index_t index, const char *format) const override;

private:
    void _check_element(PeriodElement element) const;
};

class Iso8601YearWeekPeriodCalendar : public PeriodCalendar {
public:
    using PeriodCalendar::first;
    using PeriodCalendar::last;

    Iso8601YearWeekPeriodCalendar() : PeriodCalendar(CalendarType::ISO8601_YEAR_WEEK) {}

    std::string describe() const override { return "iso 8601 year-week"; }
    std::string calendar_name() const override { return "iso 8601"; }
    PeriodIndexValue period(DateValue date) const override;
    DateValue first(PeriodIndexValue period, PeriodElement element) const override;
    DateValue first(PeriodIndexValue period) const override;
    DateValue last(PeriodIndexValue period, PeriodElement element) const override;
    bool has_element(PeriodElement element) const override {
        return element == PeriodElement::YEAR || element == PeriodElement::YEAR_WEEK;
    }
    PeriodElement element() const override { return PeriodElement::YEAR_WEEK; }
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY-\\WWW"; }
    void check_format(const char *format) const override;

protected:
    PeriodIndexValue _parse_text(std::string_view text, const char *format, std::int32_t flags) const override;
    std::string _format_index(PeriodIndexValue::index_t index, const char *format) const override;
};

} // namespace Vantrel::Table::Calendar
