#include "table/calendar/fiscal_calendars.hpp"

#include "table/calendar/calendar_names.hpp"
#include "table/calendar/calendar_record.hpp"
#include "table/calendar/calendar_utils.hpp"
#include "table/calendar/gregorian.hpp"
#include "types/datetime_errors.hpp"

#include <boost/format.hpp>

#include <algorithm>

namespace Vantrel::Table::Calendar {

namespace {

PeriodElement element_of(CalendarType type) {
    switch (type) {
    case CalendarType::FISCAL_YEAR: return PeriodElement::YEAR;
    case CalendarType::FISCAL_YEAR_HALF: return PeriodElement::YEAR_HALF;
    case CalendarType::FISCAL_YEAR_QUARTER: return PeriodElement::YEAR_QUARTER;
    case CalendarType::FISCAL_YEAR_MONTH: return PeriodElement::YEAR_MONTH;
    case CalendarType::FISCAL_YEAR_WEEK: return PeriodElement::YEAR_WEEK;
    default: throw VANTREL_INTERNAL_ERROR("not a fiscal calendar type");
    }
}

// Weeks of the quarter (0-based) on which its three months start.
constexpr std::int32_t LAYOUT_445[3] = {0, 4, 8};
constexpr std::int32_t LAYOUT_454[3] = {0, 4, 9}; // also 4-4-5 in the fourth quarter of a 53-week year
constexpr std::int32_t LAYOUT_544[3] = {0, 5, 9};

std::int32_t month_in_quarter(const std::int32_t *layout, std::int32_t week_of_quarter) {
    return week_of_quarter >= layout[2] ? 2 : week_of_quarter >= layout[1] ? 1 : 0;
}

std::int32_t pattern_of(std::string_view pattern) {
    const auto code = fiscal_type_code(pattern);
    if (!code) throw VantrelError("type for fiscal calendar must be 4-4-5, 4-5-4, or 5-4-4");
    return *code;
}

constexpr std::int32_t FEBRUARY_28_MONTH_LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

FiscalPeriodCalendar::FiscalPeriodCalendar(std::string owner_name, CalendarType type, std::string_view pattern)
    : PeriodCalendar(type), _owner_name(std::move(owner_name)), _element(element_of(type)),
      _pattern(pattern_of(pattern)) {}

void FiscalPeriodCalendar::set_start_day_of_week(std::string_view weekday) {
    const auto number = weekday_number(weekday);
    if (!number) throw VantrelError("Unknown start-day-of-week '" + std::string(weekday) + "' for fiscal calendar.");
    _start_day_of_week = *number;
}

std::int32_t FiscalPeriodCalendar::check_fiscal_start(std::string_view month, std::int32_t day) {
    const auto number = month_from_name(month);
    if (!number) throw VantrelError("Unknown month name '" + std::string(month) + "' for start of fiscal year.");
    if (day < 1 || day > FEBRUARY_28_MONTH_LENGTHS[*number - 1])
        throw VantrelError("start-day " + std::to_string(day) + " out of bounds for start-month " + std::string(month));
    return *number;
}

void FiscalPeriodCalendar::set_fiscal_start(std::string_view month, std::int32_t day) {
    // Both parts are checked before either is stored, so a refused start changes nothing.
    _start_month = check_fiscal_start(month, day);
    _start_day = day;
}

std::int32_t FiscalPeriodCalendar::_fiscal_year_start(std::int64_t year) const {
    const std::int64_t anchor_year = _year_before ? year - 1 : year;
    if (anchor_year < 1400 || anchor_year > 9999) throw DateTimeParseError("Date out of range");
    const DateValue anchor = DateValue::from_ymd_for_parse(static_cast<int>(anchor_year), _start_month, _start_day);
    const std::int32_t weekday = anchor.weekday(); // 1 Sunday .. 7 Saturday
    const std::int32_t s = _start_day_of_week;
    return anchor.raw() + (s >= weekday ? s - weekday : 7 + s - weekday);
}

bool FiscalPeriodCalendar::is_53_week_year(std::int64_t year) const {
    return _fiscal_year_start(year + 1) - _fiscal_year_start(year) > 364;
}

std::int32_t FiscalPeriodCalendar::_datenum_to_fiscal_year(std::int32_t day_number, std::int32_t calendar_year,
                                                           std::int32_t &fiscal_year) const {
    // The candidate year starts in the day's calendar year (or the one before it when the
    // year-before flag is set), but with an anchor late in December the start can slip into
    // January of the next calendar year: step back until the year starts on or before the day.
    std::int32_t year = _year_before ? calendar_year + 1 : calendar_year;
    std::int32_t start = _fiscal_year_start(year);
    while (start > day_number) start = _fiscal_year_start(--year);
    fiscal_year = year;
    return start;
}

FiscalDate FiscalPeriodCalendar::date_to_fiscal(DateValue date) const {
    FiscalDate out;
    const std::int32_t day_number = date.days_2000();
    std::int32_t year = 0;
    const std::int32_t start = _datenum_to_fiscal_year(day_number, date.year_month_day().year, year);
    const std::int32_t days_into_year = day_number - start;
    VANTREL_ASSERT(days_into_year >= 0 && days_into_year <= 371);
    const std::int32_t week0 = days_into_year / 7;
    const std::int32_t quarter0 = std::min(week0 / 13, 3);
    const std::int32_t week_of_quarter = week0 - 13 * quarter0;
    const std::int32_t month0 = month_in_quarter(_month_layout(year, quarter0), week_of_quarter);
    out.week = week0 + 1;
    out.month = 3 * quarter0 + month0 + 1;
    out.quarter = quarter0 + 1;
    out.half = quarter0 / 2 + 1;
    out.year = year;
    return out;
}

const std::int32_t *FiscalPeriodCalendar::_month_layout(std::int64_t year, std::int32_t quarter0) const {
    switch (_pattern) {
    case 1: return (quarter0 == 3 && is_53_week_year(year)) ? LAYOUT_454 : LAYOUT_445;
    case 2: return LAYOUT_454;
    default: return LAYOUT_544;
    }
}

DateValue FiscalPeriodCalendar::_month_start(std::int64_t year, std::int32_t month) const {
    const std::int32_t quarter0 = (month - 1) / 3;
    const std::int32_t r = _month_layout(year, quarter0)[(month - 1) % 3];
    return add_days(DateValue::from_raw(_fiscal_year_start(year)), 7 * (13 * quarter0 + r));
}

std::pair<std::int32_t, std::int32_t> FiscalPeriodCalendar::_month_and_starting_week(std::int64_t year,
                                                                                      std::int32_t week) const {
    const std::int32_t quarter0 = std::min((week - 1) / 13, 3);
    const std::int32_t r = week - 13 * quarter0 - 1;
    const std::int32_t *layout = _month_layout(year, quarter0);
    const std::int32_t month0 = month_in_quarter(layout, r);
    return {3 * quarter0 + month0 + 1, 13 * quarter0 + layout[month0] + 1};
}

std::int32_t FiscalPeriodCalendar::_per_year() const {
    switch (_element) {
    case PeriodElement::YEAR: return 1;
    case PeriodElement::YEAR_HALF: return 2;
    case PeriodElement::YEAR_QUARTER: return 4;
    case PeriodElement::YEAR_MONTH: return 12;
    default: return 53;
    }
}

PeriodIndexValue FiscalPeriodCalendar::_index(std::int64_t year, std::int64_t number) const {
    return year_number_to_period(year, number, _per_year());
}

std::pair<std::int64_t, std::int32_t> FiscalPeriodCalendar::_split(PeriodIndexValue period) const {
    const YearAndNumber yn = period_to_year_number(period.index(), _per_year());
    return {yn.year, yn.number};
}

DateValue FiscalPeriodCalendar::_first_of(std::int64_t year, std::int32_t number) const {
    const DateValue start = DateValue::from_raw(_fiscal_year_start(year));
    switch (_element) {
    case PeriodElement::YEAR: return add_days(start, 0);
    case PeriodElement::YEAR_HALF: return add_days(start, 182 * (number - 1));
    case PeriodElement::YEAR_QUARTER: return add_days(start, 91 * (number - 1));
    case PeriodElement::YEAR_MONTH: return _month_start(year, number);
    default: return add_days(start, 7 * (number - 1));
    }
}

void FiscalPeriodCalendar::_element_error() const {
    if (_element == PeriodElement::YEAR)
        throw VantrelError("Cannot ask FiscalYear calendar for a non-year period type");
    throw VANTREL_INTERNAL_ERROR("element not present");
}

bool FiscalPeriodCalendar::has_element(PeriodElement element) const {
    switch (element) {
    case PeriodElement::YEAR: return true;
    case PeriodElement::YEAR_HALF: return _element != PeriodElement::YEAR;
    case PeriodElement::YEAR_QUARTER:
        return _element == PeriodElement::YEAR_QUARTER || _element == PeriodElement::YEAR_MONTH ||
               _element == PeriodElement::YEAR_WEEK;
    case PeriodElement::YEAR_MONTH: return _element == PeriodElement::YEAR_MONTH || _element == PeriodElement::YEAR_WEEK;
    case PeriodElement::YEAR_WEEK: return _element == PeriodElement::YEAR_WEEK;
    default: return false;
    }
}

FiscalPeriodCalendar::Span FiscalPeriodCalendar::_span(PeriodIndexValue period, PeriodElement element) const {
    if (!has_element(element)) _element_error();
    const auto [year, n] = _split(period);
    if (element == _element) return {year, n, year, n};
    std::int32_t lo = 1;
    std::int32_t hi = 1;
    switch (_element) {
    case PeriodElement::YEAR_HALF: // element year
        lo = 1, hi = 2;
        break;
    case PeriodElement::YEAR_QUARTER:
        if (element == PeriodElement::YEAR) lo = 1, hi = 4;
        else lo = 2 * ((n - 1) / 2) + 1, hi = lo + 1;
        break;
    case PeriodElement::YEAR_MONTH:
        if (element == PeriodElement::YEAR) lo = 1, hi = 12;
        else if (element == PeriodElement::YEAR_HALF) lo = 6 * ((n - 1) / 6) + 1, hi = lo + 5;
        else lo = 3 * ((n - 1) / 3) + 1, hi = lo + 2;
        break;
    case PeriodElement::YEAR_WEEK: {
        const std::int32_t last_week = is_53_week_year(year) ? 53 : 52;
        if (element == PeriodElement::YEAR) {
            lo = 1, hi = last_week;
        } else if (element == PeriodElement::YEAR_HALF) {
            lo = n <= 26 ? 1 : 27;
            hi = n <= 26 ? 26 : last_week;
        } else if (element == PeriodElement::YEAR_QUARTER) {
            lo = 13 * std::min((n - 1) / 13, 3) + 1;
            hi = n <= 39 ? 13 * ((n - 1) / 13) + 13 : last_week;
        } else { // month: the week on which the month starts; the month's last week is not kept
            lo = _month_and_starting_week(year, n).second;
            hi = -1;
        }
        break;
    }
    default: break;
    }
    return {year, lo, year, hi};
}

DateValue FiscalPeriodCalendar::first(PeriodIndexValue period) const {
    const auto [year, n] = _split(period);
    return _first_of(year, n);
}

DateValue FiscalPeriodCalendar::first(PeriodIndexValue period, PeriodElement element) const {
    const Span span = _span(period, element);
    return _first_of(span.first_year, span.first_number);
}

DateValue FiscalPeriodCalendar::last(PeriodIndexValue period, PeriodElement element) const {
    const Span span = _span(period, element);
    if (span.last_number < 0) throw VANTREL_INTERNAL_ERROR("element not present");
    return PeriodCalendar::last(_index(span.last_year, span.last_number));
}

PeriodTokens FiscalPeriodCalendar::_permitted_tokens() const {
    PeriodTokens tokens;
    tokens.year = true;
    tokens.half = _element != PeriodElement::YEAR;
    tokens.quarter = _element == PeriodElement::YEAR_QUARTER || _element == PeriodElement::YEAR_MONTH ||
                     _element == PeriodElement::YEAR_WEEK;
    tokens.month = _element == PeriodElement::YEAR_MONTH || _element == PeriodElement::YEAR_WEEK;
    // The month class also reads a week token, and ignores its value.
    tokens.week = _element == PeriodElement::YEAR_MONTH || _element == PeriodElement::YEAR_WEEK;
    return tokens;
}

void FiscalPeriodCalendar::check_format(const char *format) const {
    VANTREL_ASSERT(format);
    PeriodTokens permitted = _permitted_tokens();
    if (_element == PeriodElement::YEAR_MONTH) permitted.week = false;
    const PeriodTokens used = check_period_format(permitted, format);
    if (!used.year) throw DateTimeFormatError("No year element");
    switch (_element) {
    case PeriodElement::YEAR_HALF:
        if (!used.half) throw DateTimeFormatError("No half element");
        break;
    case PeriodElement::YEAR_QUARTER:
        if (!used.quarter) throw DateTimeFormatError("No quarter element");
        break;
    case PeriodElement::YEAR_MONTH:
        if (!used.month) throw DateTimeFormatError("No month element");
        break;
    case PeriodElement::YEAR_WEEK:
        if (!used.week) throw DateTimeFormatError("No week element");
        break;
    default: break;
    }
}

PeriodIndexValue FiscalPeriodCalendar::_parse_text(std::string_view text, const char *format,
                                                   std::int32_t flags) const {
    const PeriodFields fields = parse_period_text(_permitted_tokens(), format, text, flags);
    if (fields.year < 0) throw DateTimeFormatError("No year element");
    std::int32_t number = 1;
    switch (_element) {
    case PeriodElement::YEAR_HALF:
        if (fields.half < 0) throw DateTimeFormatError("No half element");
        number = fields.half;
        break;
    case PeriodElement::YEAR_QUARTER:
        if (fields.quarter < 0) throw DateTimeFormatError("No quarter element");
        number = fields.quarter;
        break;
    case PeriodElement::YEAR_MONTH:
        if (fields.month < 0) throw DateTimeFormatError("No month element");
        number = fields.month;
        break;
    case PeriodElement::YEAR_WEEK:
        if (fields.week < 0) throw DateTimeFormatError("No week element");
        number = fields.week;
        break;
    default: break;
    }
    check_parsed_year(fields.year);
    auto out_of_range = [&](const char *what) {
        return DateTimeParseError((boost::format("%s %d out of range") % what % number).str());
    };
    switch (_element) {
    case PeriodElement::YEAR_HALF:
        if (number < 1 || number > 2) throw out_of_range("Half");
        break;
    case PeriodElement::YEAR_QUARTER:
        if (number < 1 || number > 4) throw out_of_range("Quarter");
        break;
    case PeriodElement::YEAR_MONTH:
        if (number < 1 || number > 12) throw out_of_range("Month");
        break;
    case PeriodElement::YEAR_WEEK:
        if (number < 1 || number > 53)
            throw DateTimeParseError(
                (boost::format("Week %d out of range, fiscal weeks start at 1 and may go up to 53") % number).str());
        // Week 53 of a 52-week year would name the first week of the next year.
        if (number == 53 && !is_53_week_year(fields.year))
            throw DateTimeParseError(
                (boost::format("Week 53 out of range, fiscal year %d has only 52 weeks") % fields.year).str());
        break;
    default: break;
    }
    return _index(fields.year, number);
}

PeriodFields FiscalPeriodCalendar::_fields(PeriodIndexValue::index_t index) const {
    const PeriodIndexValue period = PeriodIndexValue::from_index(index);
    PeriodFields fields;
    fields.year = get(period, PeriodElement::YEAR);
    if (_element != PeriodElement::YEAR) fields.half = get(period, PeriodElement::YEAR_HALF);
    if (has_element(PeriodElement::YEAR_QUARTER)) fields.quarter = get(period, PeriodElement::YEAR_QUARTER);
    if (has_element(PeriodElement::YEAR_MONTH)) fields.month = get(period, PeriodElement::YEAR_MONTH);
    if (has_element(PeriodElement::YEAR_WEEK)) fields.week = get(period, PeriodElement::YEAR_WEEK);
    return fields;
}

std::string FiscalPeriodCalendar::_format_index(PeriodIndexValue::index_t index, const char *format) const {
    PeriodTokens permitted = _permitted_tokens();
    if (_element == PeriodElement::YEAR_MONTH) permitted.week = false;
    return format_period_text(permitted, _fields(index), format);
}

bool FiscalPeriodCalendar::equals(const PeriodCalendar &other) const {
    if (!PeriodCalendar::equals(other)) return false;
    const auto *fiscal = dynamic_cast<const FiscalPeriodCalendar *>(&other);
    return fiscal && fiscal->_pattern == _pattern && fiscal->_start_day_of_week == _start_day_of_week &&
           fiscal->_start_month == _start_month && fiscal->_start_day == _start_day &&
           fiscal->_year_before == _year_before;
}

std::string FiscalPeriodCalendar::describe() const {
    // With the year-before flag set, fiscal year Y begins in calendar year Y - 1: it starts
    // before the calendar year of its number.
    return (boost::format("fiscal %s %s starting on first %s on or after %s %d. Fiscal year starts %s calendar year.") %
            fiscal_type_name(_pattern) % period_type() % weekday_names[_start_day_of_week] %
            month_names[_start_month - 1] % _start_day % (_year_before ? "before" : "after"))
        .str();
}

void FiscalPeriodCalendar::binary_write(RecordSink &sink, std::uint32_t version) const {
    PeriodCalendar::binary_write(sink, version);
    write_string(sink, _owner_name);
    write_string(sink, fiscal_type_name(_pattern));
    write_string(sink, weekday_names[_start_day_of_week]);
    write_string(sink, month_names[_start_month - 1]);
    write_small_number(sink, static_cast<std::uint32_t>(_start_day));
    write_small_number(sink, _year_before ? 1 : 0);
}

// ---- the five classes

PeriodIndexValue FiscalYearPeriodCalendar::period(DateValue date) const {
    return _index(date_to_fiscal(date).year, 1);
}

std::int16_t FiscalYearPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    if (element != PeriodElement::YEAR) _element_error();
    return static_cast<std::int16_t>(_split(period).first);
}

PeriodIndexValue FiscalYearPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                  std::int32_t count) const {
    if (element != PeriodElement::YEAR) _element_error();
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) + count);
}

PeriodIndexValue FiscalYearHalfPeriodCalendar::period(DateValue date) const {
    const FiscalDate f = date_to_fiscal(date);
    return _index(f.year, f.half);
}

std::int16_t FiscalYearHalfPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    if (!has_element(element)) _element_error();
    const auto [year, half] = _split(period);
    return static_cast<std::int16_t>(element == PeriodElement::YEAR ? year : half);
}

PeriodIndexValue FiscalYearHalfPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                      std::int32_t count) const {
    if (!has_element(element)) _element_error();
    const std::int64_t step = element == PeriodElement::YEAR ? 2 : 1;
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) + step * count);
}

PeriodIndexValue FiscalYearQuarterPeriodCalendar::period(DateValue date) const {
    const FiscalDate f = date_to_fiscal(date);
    return _index(f.year, f.quarter);
}

std::int16_t FiscalYearQuarterPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    if (!has_element(element)) _element_error();
    const auto [year, quarter] = _split(period);
    if (element == PeriodElement::YEAR) return static_cast<std::int16_t>(year);
    if (element == PeriodElement::YEAR_HALF) return static_cast<std::int16_t>((quarter - 1) / 2 + 1);
    return static_cast<std::int16_t>(quarter);
}

PeriodIndexValue FiscalYearQuarterPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                         std::int32_t count) const {
    if (!has_element(element)) _element_error();
    const std::int64_t step = element == PeriodElement::YEAR ? 4 : element == PeriodElement::YEAR_HALF ? 2 : 1;
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) + step * count);
}

PeriodIndexValue FiscalYearMonthPeriodCalendar::period(DateValue date) const {
    const FiscalDate f = date_to_fiscal(date);
    return _index(f.year, f.month);
}

std::int16_t FiscalYearMonthPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    if (!has_element(element)) _element_error();
    const auto [year, month] = _split(period);
    switch (element) {
    case PeriodElement::YEAR: return static_cast<std::int16_t>(year);
    case PeriodElement::YEAR_HALF: return static_cast<std::int16_t>((month - 1) / 6 + 1);
    case PeriodElement::YEAR_QUARTER: return static_cast<std::int16_t>((month - 1) / 3 + 1);
    default: return static_cast<std::int16_t>(month);
    }
}

PeriodIndexValue FiscalYearMonthPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                       std::int32_t count) const {
    if (!has_element(element)) _element_error();
    std::int64_t step = 1;
    switch (element) {
    case PeriodElement::YEAR: step = 12; break;
    case PeriodElement::YEAR_HALF: step = 6; break;
    case PeriodElement::YEAR_QUARTER: step = 3; break;
    default: break;
    }
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) + step * count);
}

PeriodIndexValue FiscalYearWeekPeriodCalendar::period(DateValue date) const {
    const FiscalDate f = date_to_fiscal(date);
    return _index(f.year, f.week);
}

std::pair<std::int32_t, std::int32_t>
FiscalYearWeekPeriodCalendar::_period_to_month_and_starting_week(PeriodIndexValue period) const {
    const auto [year, week] = _split(period);
    return _month_and_starting_week(year, week);
}

std::int16_t FiscalYearWeekPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    if (!has_element(element)) _element_error();
    const auto [year, week] = _split(period);
    switch (element) {
    case PeriodElement::YEAR: return static_cast<std::int16_t>(year);
    case PeriodElement::YEAR_HALF: return static_cast<std::int16_t>(std::min((week - 1) / 26 + 1, 2));
    case PeriodElement::YEAR_QUARTER: return static_cast<std::int16_t>(std::min((week - 1) / 13 + 1, 4));
    case PeriodElement::YEAR_MONTH: return static_cast<std::int16_t>(_month_and_starting_week(year, week).first);
    default: return static_cast<std::int16_t>(week);
    }
}

PeriodIndexValue FiscalYearWeekPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                      std::int32_t count) const {
    if (!has_element(element) || element == PeriodElement::YEAR_MONTH)
        throw VANTREL_INTERNAL_ERROR("element not present");
    // Plain locals rather than a structured binding: the lambdas below capture them.
    const auto split = _split(period);
    const auto year = split.first;
    const auto week = split.second;
    auto by_years = [&](std::int64_t years) -> std::pair<std::int64_t, std::int32_t> {
        std::int32_t w = week;
        if (years != 0 && w == 53 && !is_53_week_year(year + years)) w = 52;
        return {year + years, w};
    };
    auto by_parts = [&](std::int64_t parts_per_year, std::int64_t weeks_per_part) {
        const std::int64_t years = count / parts_per_year; // truncated toward zero
        const std::int64_t rest = count - parts_per_year * years;
        auto [y, w] = by_years(years);
        if (rest == 0) return _index(y, w);
        const std::int64_t f = weeks_per_part * rest + (w == 53 ? 52 : w);
        if (f > 52) return _index(y + 1, f - 52);
        if (f < 1) return _index(y - 1, f + 52);
        return _index(y, f);
    };
    switch (element) {
    case PeriodElement::YEAR: {
        auto [y, w] = by_years(count);
        return _index(y, w);
    }
    case PeriodElement::YEAR_HALF: return by_parts(2, 26);
    case PeriodElement::YEAR_QUARTER: return by_parts(4, 13);
    default: {
        // Weeks run on across 52- and 53-week years without gaps.
        const DateValue target = add_days(DateValue::from_raw(_fiscal_year_start(year)),
                                          7 * (static_cast<std::int64_t>(week) - 1 + count));
        const FiscalDate f = date_to_fiscal(target);
        return _index(f.year, f.week);
    }
    }
}

} // namespace Vantrel::Table::Calendar
