// Fiscal calendars: fiscal years of whole weeks that begin on the first given weekday on or
// after a given day of a given month, so that a year has 52 or 53 weeks. Quarters are 13 weeks,
// split into three fiscal months by a 4-4-5, 4-5-4 or 5-4-4 week pattern; the 53rd week of a
// long year belongs to the fourth quarter.
#pragma once

#include "table/calendar/period_calendar.hpp"
#include "table/calendar/period_text.hpp"

namespace Vantrel::Table::Calendar {

// The parts of a date within its fiscal year, all 1-based.
struct FiscalDate {
    std::int32_t week = 0;
    std::int32_t month = 0;
    std::int32_t quarter = 0;
    std::int32_t half = 0;
    std::int32_t year = 0;
};

class FiscalPeriodCalendar : public PeriodCalendar {
public:
    using PeriodCalendar::first;
    using PeriodCalendar::last;

    // The owner is the name of the calendar set; the pattern "4-4-5"/"445", "4-5-4"/"454" or
    // "5-4-4"/"544" (any case), else VantrelError "type for fiscal calendar must be 4-4-5,
    // 4-5-4, or 5-4-4". Defaults: weeks start on Sunday, years on or after January 1 of the
    // year of the same number.
    FiscalPeriodCalendar(std::string owner_name, CalendarType type, std::string_view pattern);

    // The parameters are set while the owning calendar is configured, before the period
    // calendar is shared; afterwards only read.
    void set_start_day_of_week(std::string_view weekday);
    // The month (any letter case) and a day from 1 to its length (February counts 28); a
    // refused start leaves the calendar as it was.
    void set_fiscal_start(std::string_view month, std::int32_t day);
    // The month number of a fiscal start, or the VantrelError set_fiscal_start raises.
    static std::int32_t check_fiscal_start(std::string_view month, std::int32_t day);
    void set_fiscal_year_before(bool before) { _year_before = before; }

    std::int32_t pattern() const { return _pattern; }
    std::int32_t start_day_of_week() const { return _start_day_of_week; }
    std::int32_t start_month() const { return _start_month; }
    std::int32_t start_day() const { return _start_day; }
    bool year_before() const { return _year_before; }

    // Day number of the first day of fiscal year Y.
    std::int32_t _fiscal_year_start(std::int64_t year) const;
    bool is_53_week_year(std::int64_t year) const;
    // The fiscal year that holds a day (given its calendar year), and the day number of that
    // year's start. Every day lies in exactly one fiscal year: the last one that starts on or
    // before it.
    std::int32_t _datenum_to_fiscal_year(std::int32_t day_number, std::int32_t calendar_year,
                                         std::int32_t &fiscal_year) const;
    FiscalDate date_to_fiscal(DateValue date) const;
    // First day of fiscal month m (1..12) of year Y.
    DateValue _month_start(std::int64_t year, std::int32_t month) const;
    // The fiscal month of a week (1..53) of year Y and the week on which that month starts.
    std::pair<std::int32_t, std::int32_t> _month_and_starting_week(std::int64_t year, std::int32_t week) const;

    bool equals(const PeriodCalendar &other) const override;
    std::string describe() const override;
    std::string calendar_name() const override { return _owner_name; }
    void binary_write(RecordSink &sink, std::uint32_t version) const override;
    DateValue first(PeriodIndexValue period) const override;
    DateValue first(PeriodIndexValue period, PeriodElement element) const override;
    DateValue last(PeriodIndexValue period, PeriodElement element) const override;
    bool has_element(PeriodElement element) const override;
    PeriodElement element() const override { return _element; }
    void check_format(const char *format) const override;

protected:
    PeriodIndexValue _parse_text(std::string_view text, const char *format, std::int32_t flags) const override;
    std::string _format_index(PeriodIndexValue::index_t index, const char *format) const override;

    // Periods of the own element per fiscal year (1, 2, 4, 12 or 53).
    std::int32_t _per_year() const;
    // The index of (fiscal year, number); "Date out of range" when it does not fit.
    PeriodIndexValue _index(std::int64_t year, std::int64_t number) const;
    // Fiscal year and number of an index.
    std::pair<std::int64_t, std::int32_t> _split(PeriodIndexValue period) const;
    [[noreturn]] void _element_error() const;
    PeriodTokens _permitted_tokens() const;
    // The fields of the formatter for an index.
    PeriodFields _fields(PeriodIndexValue::index_t index) const;
    // The first and last own periods (as (year, number)) of the period of an element that
    // contains a period; fails for elements the class lacks.
    struct Span {
        std::int64_t first_year;
        std::int32_t first_number;
        std::int64_t last_year;
        std::int32_t last_number;
    };
    virtual Span _span(PeriodIndexValue period, PeriodElement element) const;
    // First day of the own period (year, number).
    DateValue _first_of(std::int64_t year, std::int32_t number) const;
    // Which week of the quarter (0-based) starts each of its three months.
    const std::int32_t *_month_layout(std::int64_t year, std::int32_t quarter0) const;

private:
    std::string _owner_name;
    PeriodElement _element;
    std::int32_t _pattern;
    std::int32_t _start_day_of_week = 1;
    std::int32_t _start_month = 1;
    std::int32_t _start_day = 1;
    bool _year_before = false;
};

class FiscalYearPeriodCalendar : public FiscalPeriodCalendar {
public:
    FiscalYearPeriodCalendar(std::string owner_name, std::string_view pattern)
        : FiscalPeriodCalendar(std::move(owner_name), CalendarType::FISCAL_YEAR, pattern) {}
    PeriodIndexValue period(DateValue date) const override;
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY"; }
};

class FiscalYearHalfPeriodCalendar : public FiscalPeriodCalendar {
public:
    FiscalYearHalfPeriodCalendar(std::string owner_name, std::string_view pattern)
        : FiscalPeriodCalendar(std::move(owner_name), CalendarType::FISCAL_YEAR_HALF, pattern) {}
    PeriodIndexValue period(DateValue date) const override;
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY \\HH"; }
};

class FiscalYearQuarterPeriodCalendar : public FiscalPeriodCalendar {
public:
    FiscalYearQuarterPeriodCalendar(std::string owner_name, std::string_view pattern)
        : FiscalPeriodCalendar(std::move(owner_name), CalendarType::FISCAL_YEAR_QUARTER, pattern) {}
    PeriodIndexValue period(DateValue date) const override;
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY \\QQ"; }
};

class FiscalYearMonthPeriodCalendar : public FiscalPeriodCalendar {
public:
    FiscalYearMonthPeriodCalendar(std::string owner_name, std::string_view pattern)
        : FiscalPeriodCalendar(std::move(owner_name), CalendarType::FISCAL_YEAR_MONTH, pattern) {}
    PeriodIndexValue period(DateValue date) const override;
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY \\MMM"; }
};

class FiscalYearWeekPeriodCalendar : public FiscalPeriodCalendar {
public:
    FiscalYearWeekPeriodCalendar(std::string owner_name, std::string_view pattern)
        : FiscalPeriodCalendar(std::move(owner_name), CalendarType::FISCAL_YEAR_WEEK, pattern) {}
    PeriodIndexValue period(DateValue date) const override;
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    std::string default_format() const override { return "YYYY \\WWW"; }
    // The fiscal month of a week and the week on which that month starts.
    std::pair<std::int32_t, std::int32_t> _period_to_month_and_starting_week(PeriodIndexValue period) const;
};

} // namespace Vantrel::Table::Calendar
