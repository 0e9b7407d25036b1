// Custom calendars: periods taken from a calendar table instead of a rule. Row i (all but the
// last) is the period with index i, from its date to the day before the next row's date; the
// last row closes the table.
#pragma once

#include "table/calendar/calendar_table.hpp"
#include "table/calendar/period_calendar.hpp"
#include "table/calendar/period_text.hpp"

#include <array>
#include <functional>
#include <vector>

namespace Vantrel::Table::Calendar {

class CustomCalendarBase : public PeriodCalendar {
public:
    using PeriodCalendar::first;
    using PeriodCalendar::last;

    // Roles of the table's columns, in the order of the column indexes.
    enum Role { DATE = 0, YEAR, HALF, TERTILE, QUARTER, MONTH, WEEK, ROLE_COUNT };

    // The table; valid while the calendar lives.
    virtual const CalendarTable &table() const = 0;
    // The display name, empty when there is none.
    virtual std::string display_name() const = 0;

    // Recognises the columns, keeps those of the element and checks the table.
    void setup(PeriodElement element);
    void specialize(PeriodElement element);
    // The period of the given element numbers (-1 for any); a target the table lacks resolves
    // to the last period before it.
    PeriodIndexValue find_period(std::int32_t year, std::int32_t half, std::int32_t tertile, std::int32_t quarter,
                                 std::int32_t month, std::int32_t week) const;
    // Same type code and the same cells; tables of different row counts are not equal.
    static bool columns_equal(const CalendarTable &a, const CalendarTable &b, std::uint32_t column_a,
                              std::uint32_t column_b);

    std::int32_t column_index(Role role) const { return _columns[role]; }
    const std::string &specialized_default_format() const { return _specialized_format; }

    bool equals(const PeriodCalendar &other) const override;
    std::string describe() const override;
    std::string calendar_name() const override { return _owner_name; }
    PeriodIndexValue period(DateValue date) const override;
    DateValue first(PeriodIndexValue period, PeriodElement element) const override;
    DateValue first(PeriodIndexValue period) const override;
    DateValue last(PeriodIndexValue period, PeriodElement element) const override;
    DateValue last(PeriodIndexValue period) const override;
    bool has_element(PeriodElement element) const override;
    PeriodElement element() const override;
    std::int16_t get(PeriodIndexValue period, PeriodElement element) const override;
    PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const override;
    void check_format(const char *format) const override;
    void binary_write(RecordSink &sink, std::uint32_t version) const override;

protected:
    explicit CustomCalendarBase(std::string owner_name);

    PeriodIndexValue _parse_text(std::string_view text, const char *format, std::int32_t flags) const override;
    std::string _format_index(PeriodIndexValue::index_t index, const char *format) const override;

private:
    // The six element values of a row (-1 for absent columns).
    std::array<std::int32_t, 6> _row_values(std::uint32_t row) const;
    DateValue _row_date(std::int64_t row) const;
    PeriodIndexValue _to_first_numbers(PeriodIndexValue period, int level) const;
    PeriodTokens _permitted_tokens() const;
    void _check_required(const PeriodTokens &used) const;

    // The table read once at setup: each row's date and the codes of its six element cells
    // (absent columns as -1), and for tables whose rows are sorted the first row of the run of
    // rows equal to each row.
    std::vector<std::int32_t> _dates;
    std::vector<std::int64_t> _cells;
    std::vector<std::uint32_t> _run_start;

    std::array<std::int32_t, ROLE_COUNT> _columns;
    std::string _specialized_format;
    std::string _owner_name;
    std::array<bool, 6> _required{};
};

// A custom calendar over a table held in memory (shared; nobody may change it any more).
// Its display name and default format come from the table properties "calendar_name" and
// "calendar_default_format".
class RawCalendar : public CustomCalendarBase {
public:
    RawCalendar(std::string owner_name, std::shared_ptr<const CalendarTable> table, PeriodElement element);
    const CalendarTable &table() const override { return *_table; }
    std::string display_name() const override { return _display_name; }
    std::string default_format() const override { return _default_format; }

private:
    std::string _display_name;
    std::string _default_format;
    std::shared_ptr<const CalendarTable> _table;
};

// Opens the calendar table stored at a path (a stored table file of the project); raises
// VantrelError when it cannot.
using CalendarTableOpener = std::function<std::shared_ptr<const CalendarTable>(const std::string &path)>;

// A custom calendar over a table read from a file.
class FileCalendar : public CustomCalendarBase {
public:
    FileCalendar(std::string owner_name, std::string path, const CalendarTableOpener &opener, PeriodElement element);
    const CalendarTable &table() const override { return *_table; }
    std::string display_name() const override { return _display_name; }
    std::string default_format() const override { return _default_format; }
    const std::string &path() const { return _path; }

private:
    std::string _path;
    std::string _display_name;
    std::string _default_format;
    std::shared_ptr<const CalendarTable> _table;
};

// A custom calendar read back from a stored calendar record; it keeps every element column.
class WiredCalendar : public CustomCalendarBase {
public:
    WiredCalendar(std::string owner_name, std::unique_ptr<WiredCalendarTable> table);
    const CalendarTable &table() const override { return *_table; }
    std::string display_name() const override { return _table->display_text(); }
    std::string default_format() const override { return _table->format_text(); }

private:
    std::unique_ptr<WiredCalendarTable> _table;
};

} // namespace Vantrel::Table::Calendar
