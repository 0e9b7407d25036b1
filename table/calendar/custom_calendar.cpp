#include "table/calendar/custom_calendar.hpp"

#include "table/calendar/calendar_names.hpp"
#include "table/calendar/calendar_record.hpp"
#include "types/datetime_errors.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vantrel::Table::Calendar {

namespace CC = CalendarColumnCode;

namespace {

constexpr std::array<const char *, CustomCalendarBase::ROLE_COUNT> role_names = {"date",    "year",  "half", "tertile",
                                                                                  "quarter", "month", "week"};
constexpr std::array<const char *, 6> missing_messages = {"No year element",    "No half element",
                                                          "No tertile element", "No quarter element",
                                                          "No month element",   "No week element"};

// The element level (0 year .. 5 week) of a period element, or -1.
int level_of(PeriodElement element) {
    const int e = static_cast<int>(element);
    if (e >= 0 && e <= 5) return e;
    if (e >= 6 && e <= 10) return e - 5;
    return -1;
}

} // namespace

CustomCalendarBase::CustomCalendarBase(std::string owner_name)
    : PeriodCalendar(CalendarType::CUSTOM), _owner_name(std::move(owner_name)) {
    _columns.fill(-1);
}

void CustomCalendarBase::setup(PeriodElement element) {
    const CalendarTable &t = table();
    _columns.fill(-1);
    for (std::uint32_t c = 0; c < t.column_count(); ++c) {
        const std::string name = t.column_name(c);
        int role = -1;
        for (int r = 0; r < ROLE_COUNT; ++r)
            if (names_equal(name, role_names[r])) role = r;
        if (role < 0) throw VantrelError("Unexpected calendar column \"" + name + "\"");
        if (_columns[role] != -1) continue; // only the first column of a name counts
        _columns[role] = static_cast<std::int32_t>(c);
        const std::uint16_t wanted = role == DATE ? CC::DATE : CC::INTEGER;
        if (CC::interpretation(t.column_type_code(c)) != wanted)
            throw VantrelError(std::string("Invalid type for ") + role_names[role] + " column");
    }
    if (_columns[DATE] == -1) throw VantrelError("No date column found");
    specialize(element);

    const std::uint32_t rows = t.row_count();
    if (rows == 0) throw VantrelError("Custom period calendar has no rows");
    _dates.resize(rows);
    _cells.assign(static_cast<std::size_t>(rows) * 6, -1);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const DateValue date = t.date_cell(static_cast<std::uint32_t>(_columns[DATE]), r);
        if (date.is_null() || date.is_unknown())
            throw VantrelError("Custom period calendar has a row without a date");
        _dates[r] = date.raw();
        for (int level = 0; level < 6; ++level)
            if (_columns[level + 1] != -1)
                _cells[6 * static_cast<std::size_t>(r) + level] =
                    t.integer_cell_code(static_cast<std::uint32_t>(_columns[level + 1]), r);
    }
    _run_start.clear();
    if (rows == 1) return;
    for (std::uint32_t r = 1; r < rows; ++r)
        if (_row_date(r).raw() <= _row_date(r - 1).raw())
            throw VantrelError("Custom period calendar does not have strictly increasing dates");
    for (std::uint32_t r = 0; r + 1 < rows; ++r)
        for (std::int32_t v : _row_values(r))
            if (v < -1) throw VantrelError("Custom period calendar does not have non-negative elements");
    if (_columns[YEAR] == -1) return;
    std::array<std::int32_t, 6> previous;
    previous.fill(-1);
    for (std::uint32_t r = 0; r + 1 < rows; ++r) {
        const auto values = _row_values(r);
        bool coarser_grew = false;
        for (int level = 0; level < 6; ++level) {
            if (_columns[level + 1] == -1) continue;
            if (values[level] < previous[level] && !coarser_grew)
                throw VantrelError("Custom period calendar does not have hierarchical and sorted elements");
            if (values[level] > previous[level]) coarser_grew = true;
            previous[level] = values[level];
        }
    }
    // The rows but the closing one are sorted by their elements: equal rows form runs.
    _run_start.resize(rows - 1);
    for (std::uint32_t r = 0; r + 1 < rows; ++r)
        _run_start[r] = (r > 0 && _row_values(r) == _row_values(r - 1)) ? _run_start[r - 1] : r;
}

void CustomCalendarBase::specialize(PeriodElement element) {
    _required.fill(false);
    const int e = static_cast<int>(element);
    if (e == 11) {
        if (_columns[YEAR] == -1) throw VantrelError("No year column found");
        static constexpr const char *finest[6] = {"YYYY", "YYYY \\HH", "YYYY \\TT", "YYYY \\QQ", "YYYY \\MMM", "YYYY \\WWW"};
        _specialized_format = finest[0];
        for (int level = 1; level < 6; ++level)
            if (_columns[level + 1] != -1) _specialized_format = finest[level];
        return;
    }
    if (e < 0 || e > 11) throw VANTREL_INTERNAL_ERROR("Unknown Period Element");
    const int level = level_of(element);
    const bool with_year = e <= 5;
    for (int l = 0; l < 6; ++l) {
        const bool keep = l == level || (with_year && l == 0);
        if (!keep) _columns[l + 1] = -1;
        _required[l] = keep;
    }
    _specialized_format = default_format_for_period_element(element);
}

std::array<std::int32_t, 6> CustomCalendarBase::_row_values(std::uint32_t row) const {
    if (row >= _dates.size()) throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    std::array<std::int32_t, 6> values;
    for (int level = 0; level < 6; ++level) {
        if (_columns[level + 1] == -1) {
            values[level] = -1;
            continue;
        }
        const std::int64_t code = _cells[6 * static_cast<std::size_t>(row) + level];
        if (code == std::numeric_limits<std::int64_t>::min() + 1) throw VANTREL_INTERNAL_ERROR("null integer value");
        if (code == std::numeric_limits<std::int64_t>::min()) throw VANTREL_INTERNAL_ERROR("unknown integer value");
        // Element values are used as signed 16-bit numbers; a negative one is kept below -1 so
        // that it never reads as "absent".
        std::int32_t v = static_cast<std::int16_t>(code);
        if (v < 0) v = std::min(v, -2);
        values[level] = v;
    }
    return values;
}

DateValue CustomCalendarBase::_row_date(std::int64_t row) const {
    if (row < 0 || static_cast<std::uint64_t>(row) >= _dates.size()) throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    return DateValue::from_raw(_dates[static_cast<std::size_t>(row)]);
}

PeriodElement CustomCalendarBase::element() const {
    static constexpr PeriodElement with_year[6] = {PeriodElement::YEAR,         PeriodElement::YEAR_HALF,
                                                   PeriodElement::YEAR_TERTILE, PeriodElement::YEAR_QUARTER,
                                                   PeriodElement::YEAR_MONTH,   PeriodElement::YEAR_WEEK};
    static constexpr PeriodElement without_year[6] = {PeriodElement::UNKNOWN_DEPRECATED, PeriodElement::HALF,
                                                      PeriodElement::TERTILE,            PeriodElement::QUARTER,
                                                      PeriodElement::MONTH,              PeriodElement::WEEK};
    for (int level = 5; level >= 1; --level)
        if (_columns[level + 1] != -1) return _columns[YEAR] != -1 ? with_year[level] : without_year[level];
    if (_columns[YEAR] != -1) return PeriodElement::YEAR;
    throw VantrelError("Custom Granularity failure - this shouldn't happen");
}

bool CustomCalendarBase::has_element(PeriodElement element) const {
    const int e = static_cast<int>(element);
    if (e == 0) return _columns[YEAR] != -1;
    if (e >= 1 && e <= 5) return _columns[YEAR] != -1 && _columns[e + 1] != -1;
    if (e >= 6 && e <= 10) return _columns[e - 5 + 1] != -1;
    return false;
}

PeriodIndexValue CustomCalendarBase::find_period(std::int32_t year, std::int32_t half, std::int32_t tertile,
                                                 std::int32_t quarter, std::int32_t month, std::int32_t week) const {
    const std::int32_t wanted[6] = {year, half, tertile, quarter, month, week};
    const std::uint32_t rows = table().row_count();
    if (rows == 0) throw CustomPeriodError("Period not found in calendar");
    std::int64_t ended = -1;
    for (std::uint32_t r = 0; r < rows && ended < 0; ++r) {
        const auto values = _row_values(r);
        bool all_equal = true;
        for (int level = 0; level < 6; ++level) {
            if (_columns[level + 1] == -1 || wanted[level] < 0) continue;
            if (values[level] == wanted[level]) continue;
            all_equal = false;
            if (values[level] > wanted[level]) ended = r;
            break;
        }
        if (all_equal) return PeriodIndexValue::from_index(r);
    }
    if (ended <= 0) throw CustomPeriodError("Period not found in calendar");
    return PeriodIndexValue::from_index(ended - 1);
}

PeriodIndexValue CustomCalendarBase::period(DateValue date) const {
    const std::int32_t day = date.days_2000();
    const auto rows = static_cast<std::uint32_t>(_dates.size());
    // The first row whose date is after the day; dates increase strictly.
    const std::uint32_t lo = static_cast<std::uint32_t>(std::upper_bound(_dates.begin(), _dates.end(), day) - _dates.begin());
    if (lo == 0 || lo == rows)
        throw CustomPeriodError("Date " + date.to_string() + " not found in calendar " + calendar_name());
    // In a sorted table the period of the row's numbers is the first of the rows equal to it.
    if (!_run_start.empty()) return PeriodIndexValue::from_index(_run_start[lo - 1]);
    const auto v = _row_values(lo - 1);
    return find_period(v[0], v[1], v[2], v[3], v[4], v[5]);
}

PeriodIndexValue CustomCalendarBase::offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const {
    if (!has_element(element)) throw VantrelError("element not present");
    const int e = static_cast<int>(element);
    const int level = level_of(element);
    const std::int64_t rows = table().row_count();
    std::int64_t v = period.index();
    if (v < 0 || v >= rows) throw CustomPeriodError("Period offset not found in calendar");
    auto current = _row_values(static_cast<std::uint32_t>(v));
    std::int64_t n = count;
    if (n != 0) {
        const std::int64_t step = n > 0 ? 1 : -1;
        for (;;) {
            v += step;
            if (v < 0 || v >= rows) throw CustomPeriodError("Period offset not found in calendar");
            const auto row = _row_values(static_cast<std::uint32_t>(v));
            bool new_period = true;
            if (e <= 5 || e == 10) {
                bool same = true;
                for (int l = 0; l <= level; ++l)
                    if (_columns[l + 1] != -1 && row[l] != current[l]) same = false;
                if (e == 5 || e == 10) {
                    if (same) throw VantrelError("Duplicate period in calendar");
                } else {
                    new_period = !same;
                }
            }
            if (!new_period) continue;
            for (int l = 0; l <= level; ++l) current[l] = row[l];
            n -= step;
            if (n == 0) break;
        }
    }
    return find_period(current[0], current[1], current[2], current[3], current[4], current[5]);
}

DateValue CustomCalendarBase::first(PeriodIndexValue period) const { return _row_date(period.index()); }

PeriodIndexValue CustomCalendarBase::_to_first_numbers(PeriodIndexValue period, int level) const {
    // Back to number 1 of every finer level present, within the enclosing period.
    for (int l = level + 1; l < 6; ++l)
        if (_columns[l + 1] != -1) {
            const auto finer = static_cast<PeriodElement>(l);
            period = offset(period, finer, 1 - get(period, finer));
        }
    return period;
}

DateValue CustomCalendarBase::first(PeriodIndexValue period, PeriodElement element) const {
    const int e = static_cast<int>(element);
    if (e < 0 || e > 5) throw VANTREL_INTERNAL_ERROR("element not present");
    const PeriodIndexValue p = _to_first_numbers(period, e);
    if (_columns[e + 1] == -1) throw VANTREL_INTERNAL_ERROR("element not present");
    return _row_date(p.index());
}

DateValue CustomCalendarBase::last(PeriodIndexValue period, PeriodElement element) const {
    const int e = static_cast<int>(element);
    if (e < 0 || e > 5) throw VANTREL_INTERNAL_ERROR("element not present");
    // The first period of the next period of the element, whose first day follows the last day
    // wanted. Going to the first numbers before moving keeps the move on periods the table
    // has: moving March by one year would look for a March the table may not hold (the
    // closing row carries only the first period that follows).
    PeriodIndexValue p = _to_first_numbers(period, e);
    p = _to_first_numbers(offset(p, element, 1), e);
    if (_columns[e + 1] == -1) throw VANTREL_INTERNAL_ERROR("element not present");
    return _row_date(p.index()).previous_day();
}

DateValue CustomCalendarBase::last(PeriodIndexValue period) const { return last(period, element()); }

std::int16_t CustomCalendarBase::get(PeriodIndexValue period, PeriodElement element) const {
    const int level = level_of(element);
    if (level < 0) throw VANTREL_INTERNAL_ERROR("element not present");
    const std::int32_t column = _columns[level + 1];
    if (column == -1) throw VANTREL_INTERNAL_ERROR("column index out of bounds");
    const std::int64_t row = period.index();
    if (row < 0 || row >= table().row_count()) throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    return static_cast<std::int16_t>(table().integer_cell(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)));
}

PeriodTokens CustomCalendarBase::_permitted_tokens() const {
    PeriodTokens t;
    t.year = _columns[YEAR] != -1;
    t.half = _columns[HALF] != -1;
    t.tertile = _columns[TERTILE] != -1;
    t.quarter = _columns[QUARTER] != -1;
    t.month = _columns[MONTH] != -1;
    t.week = _columns[WEEK] != -1;
    t.gregorian_year = true;
    t.gregorian_month = true;
    return t;
}

void CustomCalendarBase::_check_required(const PeriodTokens &used) const {
    const bool present[6] = {used.year, used.half, used.tertile, used.quarter, used.month, used.week};
    for (int level = 0; level < 6; ++level)
        if (_columns[level + 1] != -1 && _required[level] && !present[level])
            throw DateTimeFormatError(missing_messages[level]);
}

void CustomCalendarBase::check_format(const char *format) const {
    VANTREL_ASSERT(format);
    _check_required(check_period_format(_permitted_tokens(), format));
}

PeriodIndexValue CustomCalendarBase::_parse_text(std::string_view text, const char *format, std::int32_t flags) const {
    const PeriodFields f = parse_period_text(_permitted_tokens(), format, text, flags);
    PeriodTokens found;
    found.year = f.year >= 0;
    found.half = f.half >= 0;
    found.tertile = f.tertile >= 0;
    found.quarter = f.quarter >= 0;
    found.month = f.month >= 0;
    found.week = f.week >= 0;
    _check_required(found);
    const std::uint32_t rows = table().row_count();
    if (rows == 1) throw CustomPeriodError("Period not found");
    const std::int32_t wanted[6] = {f.year, f.half, f.tertile, f.quarter, f.month, f.week};
    for (std::uint32_t r = 0; r + 1 < rows; ++r) {
        const auto values = _row_values(r);
        bool match = true;
        for (int level = 0; level < 6 && match; ++level)
            if (_columns[level + 1] != -1 && wanted[level] != -1 && values[level] != wanted[level]) match = false;
        if (match) return PeriodIndexValue::from_index(r);
    }
    throw CustomPeriodError("Period not found");
}

std::string CustomCalendarBase::_format_index(PeriodIndexValue::index_t index, const char *format) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= table().row_count())
        throw VANTREL_INTERNAL_ERROR("row index out of bounds");
    const auto values = _row_values(static_cast<std::uint32_t>(index));
    PeriodFields f;
    f.year = values[0];
    f.half = values[1];
    f.tertile = values[2];
    f.quarter = values[3];
    f.month = values[4];
    f.week = values[5];
    const auto ymd = _row_date(index).year_month_day();
    f.gregorian_year = ymd.year;
    f.gregorian_month = ymd.month;
    return format_period_text(_permitted_tokens(), f, format);
}

bool CustomCalendarBase::columns_equal(const CalendarTable &a, const CalendarTable &b, std::uint32_t column_a,
                                       std::uint32_t column_b) {
    if (a.row_count() != b.row_count()) return false;
    const std::uint16_t code = a.column_type_code(column_a);
    if (code != b.column_type_code(column_b)) return false;
    const std::size_t bytes = static_cast<std::size_t>(a.row_count()) * CC::width(code);
    return bytes == 0 || std::memcmp(a.column_cells(column_a), b.column_cells(column_b), bytes) == 0;
}

bool CustomCalendarBase::equals(const PeriodCalendar &other) const {
    if (!PeriodCalendar::equals(other)) return false;
    const auto *custom = dynamic_cast<const CustomCalendarBase *>(&other);
    if (!custom) return false;
    for (int role = 0; role < ROLE_COUNT; ++role) {
        if (_columns[role] == -1) continue;
        if (custom->_columns[role] == -1) return false;
        if (!columns_equal(table(), custom->table(), static_cast<std::uint32_t>(_columns[role]),
                           static_cast<std::uint32_t>(custom->_columns[role])))
            return false;
    }
    return _specialized_format == custom->_specialized_format;
}

std::string CustomCalendarBase::describe() const {
    std::string name = display_name();
    if (!name.empty()) return name;
    std::string text = "custom ";
    bool any = false;
    for (int role = YEAR; role < ROLE_COUNT; ++role)
        if (_columns[role] != -1) {
            if (any) text += '-';
            text += role_names[role];
            any = true;
        }
    return text;
}

void CustomCalendarBase::binary_write(RecordSink &sink, std::uint32_t version) const {
    PeriodCalendar::binary_write(sink, version);
    write_string(sink, display_name());
    if (version <= 3) write_string(sink, effective_format());
    _binwrite_calendar_table(sink, table());
}

// ---- the three sources of tables

namespace {
std::string display_from(const CalendarTable &table) { return table.property("calendar_name").value_or(""); }
std::string format_from(const CalendarTable &table, const std::string &specialized) {
    auto format = table.property("calendar_default_format");
    return format && !format->empty() ? *format : specialized;
}
} // namespace

RawCalendar::RawCalendar(std::string owner_name, std::shared_ptr<const CalendarTable> table, PeriodElement element)
    : CustomCalendarBase(std::move(owner_name)), _table(std::move(table)) {
    VANTREL_ASSERT(_table);
    setup(element);
    _display_name = display_from(*_table);
    _default_format = format_from(*_table, specialized_default_format());
}

FileCalendar::FileCalendar(std::string owner_name, std::string path, const CalendarTableOpener &opener,
                           PeriodElement element)
    : CustomCalendarBase(std::move(owner_name)), _path(std::move(path)) {
    VANTREL_ASSERT(opener);
    _table = opener(_path);
    VANTREL_ASSERT(_table);
    setup(element);
    _display_name = display_from(*_table);
    _default_format = format_from(*_table, specialized_default_format());
}

WiredCalendar::WiredCalendar(std::string owner_name, std::unique_ptr<WiredCalendarTable> table)
    : CustomCalendarBase(std::move(owner_name)), _table(std::move(table)) {
    VANTREL_ASSERT(_table);
    setup(PeriodElement::UNKNOWN_DEPRECATED);
}

} // namespace Vantrel::Table::Calendar
