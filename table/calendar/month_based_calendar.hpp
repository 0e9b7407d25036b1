// The design shared by the standard and offset calendars: years of twelve calendar months,
// divided into halves, tertiles, quarters and months. A standard year starts in January; an
// offset year starts in another month and is labelled by the calendar year in which it ends
// (an offset year starting in July 2020 is offset year 2021).
#pragma once

#include "table/calendar/period_calendar.hpp"
#include "table/calendar/period_text.hpp"

namespace Vantrel::Table::Calendar {

class MonthBasedPeriodCalendar : public PeriodCalendar {
public:
    using PeriodCalendar::first;
    using PeriodCalendar::last;

    PeriodIndexValue period(DateValue date) const override;
    DateValue first(PeriodIndexValue period, PeriodElement element) const override;
    DateValue first(PeriodIndexValue period) const override;
    DateValue last(PeriodIndexValue period, PeriodElement element) const override;
    bool has_element(PeriodElement element) const override;
    PeriodElement element() const override { return _element; }
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    void check_format(const char *format) const override;
    bool equals(const PeriodCalendar &other) const override;
    void binary_write(RecordSink &sink, std::uint32_t version) const override;
    std::string describe() const override;
    std::string calendar_name() const override;
    std::string default_format() const override;

    // The month in which the year starts: 1 for the standard calendars.
    std::uint8_t month_offset() const { return _month_offset; }
    bool is_offset() const { return _is_offset; }

    // The period of a day number, the day table serving as the fast path.
    PeriodIndexValue::index_t period_of_day(std::int32_t day_number) const {
        return _index_of_day(day_number);
    }

protected:
    // A standard calendar (is_offset false, month_offset 1) or an offset calendar starting in
    // month_offset (1..12, asserted).
    MonthBasedPeriodCalendar(CalendarType type, PeriodElement element, bool is_offset, std::uint8_t month_offset);

    PeriodIndexValue _parse_text(std::string_view text, const char *format, std::int32_t flags) const override;
    std::string _format_index(PeriodIndexValue::index_t index, const char *format) const override;

private:
    PeriodIndexValue::index_t _index_of_day(std::int32_t day_number) const;
    // Months counted from the first month of label year 2000 (so 12 x (label - 2000) +
    // offset month - 1), for the first month of a period.
    std::int64_t _count_of_index(std::int64_t index) const;
    std::int64_t _index_of_count(std::int64_t count) const;
    DateValue _first_day_of_count(std::int64_t count) const;
    DateValue _last_day_of_count(std::int64_t count) const;
    // Months in an element's period; checks that the calendar has the element.
    std::int64_t _element_months(PeriodElement element) const;
    [[noreturn]] void _element_error() const;
    PeriodTokens _permitted_tokens() const;

    PeriodElement _element;
    bool _is_offset;
    std::uint8_t _month_offset;
    std::int64_t _months_per_period;
    // 0 for standard calendars, 13 - month_offset for offset calendars: calendar month index
    // plus shift = month count of the label year.
    std::int64_t _shift;
};

} // namespace Vantrel::Table::Calendar
