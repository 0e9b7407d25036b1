// A named calendar set: a kind (standard, ISO 8601, fiscal, offset or custom) and its period
// calendars, one per period element, with the week start, the date format and per-element
// period formats.
#pragma once

#include "common/name.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/period_calendar.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Vantrel::Table::Calendar {

class Calendar;

// Maps a calendar to the path of its calendar file; raises VantrelError when there is none.
using CalendarFileFinder = std::function<std::string(const Calendar &)>;

// The kind text of a calendar named name alone: "standard", "iso 8601", "offset <month>"
// (lower case) or "custom".
Name calendar_type_for_name(const Name &name);

class Calendar {
public:
    // The kind follows from the name.
    explicit Calendar(Name name);
    // An explicit kind text: "standard", "iso 8601", "custom", a fiscal pattern ("4-4-5",
    // "445", ...) or "offset <month>".
    Calendar(Name name, Name type);
    Calendar(const Calendar &) = delete;
    Calendar &operator=(const Calendar &) = delete;

    const Name &name() const { return _name; }
    const Name &type() const { return _type; }
    bool is_custom() const;
    std::int32_t week_offset() const { return _week_offset; }
    const std::string &date_format() const { return _date_format; }
    void set_date_format(std::string format) { _date_format = std::move(format); }

    // Files a period calendar under its element; the first one filed stays. A configured format
    // for the element is stored in it.
    void add_period_calendar(std::shared_ptr<const PeriodCalendar> calendar);
    // The period calendar of an element, or VantrelError "Period calendar "<name>" lookup
    // error - specified period-type "<element>" does not exist".
    std::shared_ptr<const PeriodCalendar> lookup_period_calendar(PeriodElement element) const;
    std::shared_ptr<const PeriodCalendar> period_calendar(PeriodElement element) const {
        return lookup_period_calendar(element);
    }
    bool has_period_calendar(PeriodElement element) const;
    // The period calendar of an element, loading a custom calendar's file on first request.
    std::shared_ptr<const PeriodCalendar> get_period_calendar(PeriodElement element, const CalendarFileFinder &finder,
                                                              const CalendarTableOpener &opener);

    void set_first_day_of_week(const Name &day);
    void set_period_format(PeriodElement element, const std::string &format);
    // Sets the start on every fiscal period calendar; a refused start changes none of them.
    void set_fiscal_start(const Name &month, std::int32_t day);
    void set_fiscal_year_before(bool before);
    // A custom period calendar of a period type over a calendar table.
    void add_table_calendar(const Name &period_type, std::shared_ptr<const CalendarTable> table);
    // A custom calendar defined by a table with one row per period: adds a period calendar for
    // each element column present.
    void load_calendar_table(std::shared_ptr<const CalendarTable> table);

    PeriodIndexValue period_of_date(DateValue date, PeriodElement element) const;
    std::int16_t year_of_period(PeriodIndexValue period) const;
    // Moves a date by periods: by calendar months and days for rule-based kinds, through the
    // finest period calendar for custom ones (same position in the target period, cut to its
    // last day).
    static DateValue standard_offset(DateValue date, PeriodElement element, std::int32_t count);
    DateValue offset_date(DateValue date, PeriodElement element, std::int32_t count) const;
    std::shared_ptr<const PeriodCalendar> finest_period_calendar() const;

private:
    void _create_period_calendars();
    void _add_fiscal_calendars(std::int32_t pattern);
    void _file_locked(std::shared_ptr<const PeriodCalendar> calendar, PeriodElement element);

    Name _name;
    Name _type;
    std::int32_t _week_offset = 1;
    std::string _date_format = "YYYY/MM/DD";
    std::map<PeriodElement, std::string> _period_formats;
    mutable std::mutex _mutex;
    std::map<PeriodElement, std::shared_ptr<const PeriodCalendar>> _period_calendars;
    // The fiscal period calendars again, for configuration before they are shared.
    std::vector<std::shared_ptr<FiscalPeriodCalendar>> _fiscal_calendars;
};

} // namespace Vantrel::Table::Calendar
