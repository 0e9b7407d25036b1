#include "table/calendar/calendar.hpp"

#include "table/calendar/calendar_names.hpp"
#include "table/calendar/gregorian.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>

namespace Vantrel::Table::Calendar {

namespace {

// The text split at every blank and tab; adjacent separators give empty parts.
std::vector<std::string> split_words(const std::string &text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ' ' || c == '\t') parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

std::string enclosed(const std::string &text) { return "\"" + text + "\""; }

} // namespace

Name calendar_type_for_name(const Name &name) {
    if (names_equal(name.text(), "standard")) return Name("standard");
    if (names_equal(name.text(), "iso 8601")) return Name("iso 8601");
    const auto parts = split_words(name.text());
    if (parts.size() == 2 && names_equal(parts[0], "offset")) {
        if (const auto month = month_from_name(parts[1]))
            return Name("offset " + std::string(month_names[*month - 1]));
    }
    return Name("custom");
}

Calendar::Calendar(Name name) : _name(std::move(name)), _type(calendar_type_for_name(_name)) {
    _create_period_calendars();
}

Calendar::Calendar(Name name, Name type) : _name(std::move(name)), _type(std::move(type)) {
    _create_period_calendars();
}

bool Calendar::is_custom() const { return names_equal(_type.text(), "custom"); }

void Calendar::_create_period_calendars() {
    const std::string &type = _type.text();
    if (names_equal(type, "standard")) {
        add_period_calendar(std::make_shared<StandardYearPeriodCalendar>());
        add_period_calendar(std::make_shared<StandardYearMonthPeriodCalendar>());
        add_period_calendar(std::make_shared<StandardYearQuarterPeriodCalendar>());
        add_period_calendar(std::make_shared<StandardYearTertilePeriodCalendar>());
        add_period_calendar(std::make_shared<StandardYearHalfPeriodCalendar>());
        return;
    }
    if (names_equal(type, "custom")) return;
    if (names_equal(type, "iso 8601")) {
        add_period_calendar(std::make_shared<Iso8601YearPeriodCalendar>());
        add_period_calendar(std::make_shared<Iso8601YearWeekPeriodCalendar>());
        set_first_day_of_week("monday");
        return;
    }
    if (const auto pattern = fiscal_type_code(type)) {
        _add_fiscal_calendars(*pattern);
        return;
    }
    const auto parts = split_words(type);
    if (parts.size() != 2 || !names_equal(parts[0], "offset"))
        throw VantrelError("Unknown calendar type for Calendar " + enclosed(_name.text()) + " type " + enclosed(type));
    const auto month = month_from_name(parts[1]);
    if (!month) throw VantrelError("Invalid Offset from Calendar " + enclosed(_name.text()) + " type " + enclosed(type));
    const auto o = static_cast<std::uint8_t>(*month);
    add_period_calendar(std::make_shared<OffsetYearPeriodCalendar>(o));
    add_period_calendar(std::make_shared<OffsetYearMonthPeriodCalendar>(o));
    add_period_calendar(std::make_shared<OffsetYearQuarterPeriodCalendar>(o));
    add_period_calendar(std::make_shared<OffsetYearTertilePeriodCalendar>(o));
    add_period_calendar(std::make_shared<OffsetYearHalfPeriodCalendar>(o));
}

void Calendar::_add_fiscal_calendars(std::int32_t pattern) {
    const std::string_view pattern_name = fiscal_type_name(pattern);
    std::vector<std::shared_ptr<FiscalPeriodCalendar>> made = {
        std::make_shared<FiscalYearPeriodCalendar>(_name.text(), pattern_name),
        std::make_shared<FiscalYearMonthPeriodCalendar>(_name.text(), pattern_name),
        std::make_shared<FiscalYearQuarterPeriodCalendar>(_name.text(), pattern_name),
        std::make_shared<FiscalYearHalfPeriodCalendar>(_name.text(), pattern_name),
        std::make_shared<FiscalYearWeekPeriodCalendar>(_name.text(), pattern_name)};
    for (auto &calendar : made) {
        _fiscal_calendars.push_back(calendar);
        add_period_calendar(calendar);
    }
}

void Calendar::_file_locked(std::shared_ptr<const PeriodCalendar> calendar, PeriodElement element) {
    if (_period_calendars.count(element)) return;
    const auto format = _period_formats.find(element);
    if (format != _period_formats.end()) calendar->set_format(format->second);
    _period_calendars.emplace(element, std::move(calendar));
}

void Calendar::add_period_calendar(std::shared_ptr<const PeriodCalendar> calendar) {
    VANTREL_ASSERT(calendar);
    const PeriodElement element = calendar->element();
    std::lock_guard lock(_mutex);
    _file_locked(std::move(calendar), element);
}

std::shared_ptr<const PeriodCalendar> Calendar::lookup_period_calendar(PeriodElement element) const {
    std::lock_guard lock(_mutex);
    const auto it = _period_calendars.find(element);
    if (it == _period_calendars.end())
        throw VantrelError("Period calendar " + enclosed(_name.text()) + " lookup error - specified period-type " +
                           enclosed(period_element_to_string(element)) + " does not exist");
    return it->second;
}

bool Calendar::has_period_calendar(PeriodElement element) const {
    std::lock_guard lock(_mutex);
    return _period_calendars.count(element) != 0;
}

std::shared_ptr<const PeriodCalendar> Calendar::get_period_calendar(PeriodElement element,
                                                                    const CalendarFileFinder &finder,
                                                                    const CalendarTableOpener &opener) {
    std::lock_guard lock(_mutex);
    if (element == PeriodElement::UNKNOWN_DEPRECATED && _period_calendars.size() == 1)
        return _period_calendars.begin()->second;
    if (const auto it = _period_calendars.find(element); it != _period_calendars.end()) return it->second;
    if (!finder) throw VantrelError("No filesystem available to get period calendar");
    const std::string failure = "Cannot find a period calendar for " + enclosed(period_element_to_string(element)) +
                                " in calendar " + enclosed(_name.text()) + ". Tried looking for a file named ";
    std::string path;
    try {
        path = finder(*this);
    } catch (const VantrelError &) {
        throw VantrelError(failure + enclosed(_name.text()) + " but failed to find it.");
    }
    std::shared_ptr<FileCalendar> loaded;
    try {
        loaded = std::make_shared<FileCalendar>(_name.text(), path, opener, element);
    } catch (const VantrelError &) {
        throw VantrelError(failure + path + " but failed to find it.");
    }
    if (element == PeriodElement::UNKNOWN_DEPRECATED) element = loaded->element();
    if (!loaded->has_element(element))
        throw VantrelError("Couldn't find period-type " + enclosed(period_element_to_string(element)) +
                           " in calendar " + enclosed(_name.text()));
    loaded->set_format(default_format_for_period_element(element));
    _file_locked(loaded, element);
    return _period_calendars.at(element);
}

void Calendar::set_first_day_of_week(const Name &day) {
    static constexpr std::pair<const char *, std::int32_t> offsets[] = {
        {"sunday", 1},    {"monday", 0}, {"tuesday", -1},  {"wednesday", -2},
        {"thursday", -3}, {"friday", -4}, {"saturday", -5}};
    for (const auto &[weekday, offset] : offsets)
        if (names_equal(day.text(), weekday)) {
            _week_offset = offset;
            for (auto &fiscal : _fiscal_calendars) fiscal->set_start_day_of_week(day.text());
            return;
        }
    throw VantrelError("Unknown weekday " + enclosed(day.text()) + " encountered");
}

void Calendar::set_period_format(PeriodElement element, const std::string &format) {
    std::lock_guard lock(_mutex);
    _period_formats.emplace(element, format); // the first recorded text stays
    if (const auto it = _period_calendars.find(element); it != _period_calendars.end()) it->second->set_format(format);
}

void Calendar::set_fiscal_start(const Name &month, std::int32_t day) {
    // Checked once before any fiscal period calendar changes, so that a refused start leaves all
    // of them at the start they had.
    if (!_fiscal_calendars.empty()) FiscalPeriodCalendar::check_fiscal_start(month.text(), day);
    for (auto &fiscal : _fiscal_calendars) fiscal->set_fiscal_start(month.text(), day);
}

void Calendar::set_fiscal_year_before(bool before) {
    for (auto &fiscal : _fiscal_calendars) fiscal->set_fiscal_year_before(before);
}

void Calendar::add_table_calendar(const Name &period_type, std::shared_ptr<const CalendarTable> table) {
    const PeriodElement element = string_to_period_element(period_type.text());
    add_period_calendar(std::make_shared<RawCalendar>(_name.text(), std::move(table), element));
}

void Calendar::load_calendar_table(std::shared_ptr<const CalendarTable> table) {
    VANTREL_ASSERT(table);
    static constexpr const char *elements[] = {"year", "half", "tertile", "quarter", "month", "week"};
    bool has_date = false;
    bool present[6] = {};
    for (std::uint32_t c = 0; c < table->column_count(); ++c) {
        const std::string name = table->column_name(c);
        const std::uint16_t interpretation = CalendarColumnCode::interpretation(table->column_type_code(c));
        if (names_equal(name, "date")) {
            if (interpretation != CalendarColumnCode::DATE) throw VantrelError("Column date has wrong type.");
            has_date = true;
            continue;
        }
        bool known = false;
        for (int e = 0; e < 6; ++e)
            if (names_equal(name, elements[e])) {
                if (interpretation != CalendarColumnCode::INTEGER)
                    throw VantrelError(std::string("Column ") + elements[e] + " has wrong type.");
                present[e] = known = true;
            }
        if (!known) throw VantrelError("Unexpected calendar column " + enclosed(name));
    }
    if (!has_date) throw VantrelError("No date column found");
    for (int e = 0; e < 6; ++e)
        if (present[e]) add_table_calendar(Name(elements[e]), table);
    if (present[0])
        for (int e = 1; e < 6; ++e)
            if (present[e]) add_table_calendar(Name(std::string("year-") + elements[e]), table);
}

PeriodIndexValue Calendar::period_of_date(DateValue date, PeriodElement element) const {
    return lookup_period_calendar(element)->period(date);
}

std::int16_t Calendar::year_of_period(PeriodIndexValue period) const {
    return lookup_period_calendar(PeriodElement::YEAR)->get(period, PeriodElement::YEAR);
}

DateValue Calendar::standard_offset(DateValue date, PeriodElement element, std::int32_t count) {
    std::int64_t months = 0;
    switch (element) {
    case PeriodElement::YEAR: months = 12; break;
    case PeriodElement::YEAR_HALF:
    case PeriodElement::HALF: months = 6; break;
    case PeriodElement::YEAR_TERTILE:
    case PeriodElement::TERTILE: months = 4; break;
    case PeriodElement::YEAR_QUARTER:
    case PeriodElement::QUARTER: months = 3; break;
    case PeriodElement::YEAR_MONTH:
    case PeriodElement::MONTH: months = 1; break;
    case PeriodElement::YEAR_WEEK:
    case PeriodElement::WEEK: return add_days(date, 7 * static_cast<std::int64_t>(count));
    default: throw VANTREL_INTERNAL_ERROR("Unknown Element for Offset");
    }
    // Calendar-month moves: the last day of a month lands on the last day of the target
    // month; any other day keeps its number, cut to the target month's length.
    const std::int64_t total = months * count;
    const auto ymd = date.year_month_day();
    const std::int64_t month_index = static_cast<std::int64_t>(ymd.year) * 12 + (ymd.month - 1) + total;
    const std::int64_t year = floor_div(month_index, 12);
    const std::int64_t month = floor_mod(month_index, 12) + 1;
    if (year < 1400 || year > 9999) throw DateTimeParseError("Date out of range");
    const int length = days_in_month(static_cast<int>(year), static_cast<int>(month));
    const bool month_end = ymd.day == days_in_month(ymd.year, ymd.month);
    const int day = month_end ? length : std::min(ymd.day, length);
    return DateValue::from_ymd_for_parse(static_cast<int>(year), static_cast<int>(month), day);
}

DateValue Calendar::offset_date(DateValue date, PeriodElement element, std::int32_t count) const {
    if (!is_custom()) return standard_offset(date, element, count);
    const auto finest = finest_period_calendar();
    const PeriodIndexValue p = finest->period(date);
    const std::int64_t into = static_cast<std::int64_t>(date.days_2000()) - finest->first(p).days_2000();
    const PeriodIndexValue q = finest->offset(p, element, count);
    const DateValue moved = add_days(finest->first(q), into);
    const DateValue last = finest->last(q);
    return moved.raw() < last.raw() ? moved : last;
}

std::shared_ptr<const PeriodCalendar> Calendar::finest_period_calendar() const {
    static constexpr PeriodElement order[] = {PeriodElement::YEAR_WEEK,    PeriodElement::YEAR_MONTH,
                                              PeriodElement::YEAR_QUARTER, PeriodElement::YEAR_TERTILE,
                                              PeriodElement::YEAR_HALF,    PeriodElement::YEAR};
    for (PeriodElement element : order)
        if (has_period_calendar(element)) return lookup_period_calendar(element);
    throw VantrelError("Can't perform a custom offset in calendar " + enclosed(_name.text()) +
                       " if there is no year or year-* calendar");
}

} // namespace Vantrel::Table::Calendar
