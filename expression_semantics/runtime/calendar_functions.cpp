#include "expression_semantics/runtime/calendar_functions.hpp"

#include "expression_semantics/runtime/parsing_functions.hpp"

#include "common/env.hpp"
#include "table/calendar/calendar_names.hpp"
#include "table/calendar/gregorian.hpp"
#include "types/datetime_errors.hpp"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Vantrel::ExpressionSemantics {

using Table::Calendar::PeriodElement;
using Table::Calendar::period_element_to_string;
using Table::Calendar::string_to_period_element;

// ---- Constant tables ----

namespace {

constexpr std::array<std::uint8_t, MONTH_TABLE_DAYS> _make_month_table() {
    std::array<std::uint8_t, MONTH_TABLE_DAYS> table{};
    for (std::int32_t d = 0; d < MONTH_TABLE_DAYS; ++d)
        table[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(civil_from_days_2000(d).month);
    return table;
}

constexpr std::array<std::uint16_t, 38> _make_year_table() {
    std::array<std::uint16_t, 38> table{};
    for (int y = 0; y < 38; ++y) table[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(days_from_civil_2000(2000 + y, 1, 1));
    return table;
}

constexpr std::array<std::array<std::uint8_t, 13>, 6> _make_part_table() {
    std::array<std::array<std::uint8_t, 13>, 6> table{};
    for (int m = 1; m <= 12; ++m) {
        table[2][static_cast<std::size_t>(m)] = static_cast<std::uint8_t>((m - 1) / 6 + 1);
        table[3][static_cast<std::size_t>(m)] = static_cast<std::uint8_t>((m - 1) / 4 + 1);
        table[4][static_cast<std::size_t>(m)] = static_cast<std::uint8_t>((m - 1) / 3 + 1);
        table[5][static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(m);
    }
    return table;
}

} // namespace

constexpr std::array<std::uint8_t, MONTH_TABLE_DAYS> extract_month_table = _make_month_table();
constexpr std::array<std::uint16_t, 38> extract_year_table = _make_year_table();
constexpr std::array<std::array<std::uint8_t, 13>, 6> extract_part_of_month = _make_part_table();

static_assert(extract_year_table[1] == 366 && extract_year_table[37] == 13515);
static_assert(extract_month_table[13879] == 12);

namespace {

// ---- Shared steps ----

// A broken calendar precondition: the assertion report goes to standard error (nothing is thrown)
// and the caller returns its unknown value without touching the missing calendar.
bool _missing(const void *calendar, const char *condition) {
    if (calendar) return false;
    AssertionFailureError(std::string("Assertion failed: ") + condition, source_location(__FILE__, __LINE__),
                          "calendar run-time function")
        .report();
    return true;
}

void _log(const Logger *logger, const std::string &message) {
    if (logger) logger->error(message, {});
}

// Logs an error that a reporting function caught: a VantrelError with its description rules,
// any other standard exception by its text.
void _log_caught(const Logger *logger, const std::exception &error) {
    if (!logger) return;
    if (const auto *vantrel = dynamic_cast<const VantrelError *>(&error)) logger->log_error(*vantrel);
    else logger->error(error.what(), {});
}

// "Unknown interval "<text>"" as an error at the expression's origin.
void _log_unknown_interval(const Logger *logger, const char *origin, const char *text) {
    if (logger) logger->log_error(VantrelError(Origin::parse(text_view(origin)), "Unknown interval " + quote(text)));
}

// The element named by one of the words year, half, tertile, quarter, month and week (exact).
std::optional<PeriodElement> _period_word(std::string_view word) {
    const int code = interval_code(word);
    if (code < INTERVAL_YEAR || code > INTERVAL_WEEK) return std::nullopt;
    return static_cast<PeriodElement>(code - 1);
}

// The period type (year-half ... year-week) of a bare element (half ... week); others unchanged.
PeriodElement _period_type(PeriodElement element) {
    switch (element) {
    case PeriodElement::HALF: return PeriodElement::YEAR_HALF;
    case PeriodElement::TERTILE: return PeriodElement::YEAR_TERTILE;
    case PeriodElement::QUARTER: return PeriodElement::YEAR_QUARTER;
    case PeriodElement::MONTH: return PeriodElement::YEAR_MONTH;
    case PeriodElement::WEEK: return PeriodElement::YEAR_WEEK;
    default: return element;
    }
}

// Months of the Gregorian shifts of interval codes 1 .. 5.
constexpr std::int32_t _months_of_code[] = {0, 12, 6, 4, 3, 1};
constexpr PeriodElement _element_of_code[] = {PeriodElement::YEAR,         PeriodElement::YEAR,
                                              PeriodElement::YEAR_HALF,    PeriodElement::YEAR_TERTILE,
                                              PeriodElement::YEAR_QUARTER, PeriodElement::YEAR_MONTH};

// Month arithmetic: the day of the month is kept (cut to the target month; a last day stays a last
// day). A result outside 1400 .. 9999 is a range error (std::out_of_range).
std::int32_t _add_months(std::int32_t date, std::uint8_t code, std::int32_t n) {
    try {
        return Calendar::standard_offset(DateValue::from_raw(date), _element_of_code[code], n).raw();
    } catch (const DateTimeParseError &error) {
        throw std::out_of_range(error.what());
    }
}

// A shift by days; outside the date range the date value's own error.
std::int32_t _add_days_checked(std::int32_t date, std::int64_t days) {
    const std::int64_t target = static_cast<std::int64_t>(DateValue::from_raw(date).days_2000()) + days;
    if (target < DateValue::min_days || target > DateValue::max_days)
        throw VANTREL_INTERNAL_ERROR("date value out of range");
    return static_cast<std::int32_t>(target);
}

// A shift by days in the _fast and datetime functions: outside the date range a range error.
std::int32_t _add_days_range(std::int32_t date, std::int64_t days) {
    const std::int64_t target = static_cast<std::int64_t>(DateValue::from_raw(date).days_2000()) + days;
    if (target < DateValue::min_days || target > DateValue::max_days)
        throw std::out_of_range("Date value out of range");
    return static_cast<std::int32_t>(target);
}

} // namespace

// ---- Extraction ----

std::int16_t _date_extract_slow(std::int32_t date, std::uint8_t code) {
    if (date == DATE_NULL) return EXTRACT_NULL;
    if (code == INTERVAL_YEAR && date > 0 && date < extract_year_table.back()) {
        const auto next = std::upper_bound(extract_year_table.begin(), extract_year_table.end(),
                                           static_cast<std::uint16_t>(date));
        return static_cast<std::int16_t>(1999 + (next - extract_year_table.begin()));
    }
    // Throws the date value's errors for the unknown date.
    const boost::gregorian::date gregorian = DateValue::from_raw(date).date();
    try {
        switch (code) {
        case INTERVAL_YEAR: return static_cast<std::int16_t>(gregorian.year());
        case INTERVAL_HALF:
        case INTERVAL_TERTILE:
        case INTERVAL_QUARTER:
        case INTERVAL_MONTH: return extract_part_of_month[code][gregorian.month().as_number()];
        case INTERVAL_WEEK: return static_cast<std::int16_t>(gregorian.week_number());
        case INTERVAL_DAY: return static_cast<std::int16_t>(gregorian.day());
        case INTERVAL_YEAR_DAY: return static_cast<std::int16_t>(gregorian.day_of_year());
        default: break;
        }
    } catch (const std::out_of_range &) {
        // The ISO week of the first days of 1400 lies in 1399.
        return EXTRACT_UNKNOWN;
    }
    // A code the code generator cannot produce: reported, and unknown (not a plausible -1).
    _missing(nullptr, "0");
    return EXTRACT_UNKNOWN;
}

std::int16_t date_extract_vantrel(const Logger *logger, RowIndex, std::int32_t, std::int32_t date,
                                  const char *interval) {
    if (is_unknown_string(interval) || is_null_or_empty(interval)) return EXTRACT_UNKNOWN;
    if (date == DATE_NULL) return EXTRACT_NULL;
    const int code = interval_code(interval);
    if (code != INTERVAL_NONE) return date_extract_vantrel_fast(date, static_cast<std::uint8_t>(code));
    _log(logger, "Unknown interval " + quote(interval));
    return EXTRACT_UNKNOWN;
}

std::int16_t date_extract_vantrel_calendar(const Logger *logger, RowIndex, std::int32_t, std::int32_t date,
                                           const char *interval, std::uint64_t calendar_address) {
    if (is_unknown_string(interval) || is_null_or_empty(interval)) return EXTRACT_UNKNOWN;
    if (date == DATE_NULL) return EXTRACT_NULL;
    const Calendar *calendar = calendar_at(calendar_address);
    if (_missing(calendar, "cal")) return EXTRACT_UNKNOWN;
    const std::string_view word(interval);
    std::string name;
    if (word == "day" || word == "year_day") {
        const PeriodElement element = word == "day" ? PeriodElement::YEAR_MONTH : PeriodElement::YEAR;
        if (calendar->has_period_calendar(element)) {
            const auto pc = calendar->period_calendar(element);
            const DateValue value = DateValue::from_raw(date);
            const std::int32_t first = pc->first(pc->period(value)).days_2000();
            return static_cast<std::int16_t>(value.days_2000() - first + 1);
        }
        name = std::string(word);
    } else {
        name = word == "year" ? std::string(word) : "year-" + std::string(word);
        // A name that is no period element, and a calendar without year calendars, raise here.
        const PeriodElement element = string_to_period_element(name);
        const auto finest = calendar->finest_period_calendar();
        if (finest->has_element(element))
            return finest->get(finest->period(DateValue::from_raw(date)), element);
    }
    _log(logger, "Calendar " + quote(calendar->name().text()) + " doesn't have interval " + quote(name));
    return EXTRACT_UNKNOWN;
}

std::int16_t date_extract_vantrel_calendar_pc(const Logger *, RowIndex, std::int32_t, std::int32_t date,
                                              std::uint64_t period_calendar) {
    if (date == DATE_NULL) return EXTRACT_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "period_calendar")) return EXTRACT_UNKNOWN;
    const DateValue value = DateValue::from_raw(date);
    const std::int32_t first = pc->first(pc->period(value)).days_2000();
    return static_cast<std::int16_t>(value.days_2000() - first + 1);
}

std::int16_t date_extract_vantrel_calendar_pe_pc(const Logger *logger, RowIndex, std::int32_t, std::int32_t date,
                                                 std::uint8_t element, std::uint64_t period_calendar) {
    if (date == DATE_NULL) return EXTRACT_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "period_calendar")) return EXTRACT_UNKNOWN;
    PeriodIndexValue period;
    try {
        period = pc->period(DateValue::from_raw(date));
    } catch (const std::exception &error) {
        _log(logger, error.what());
        return EXTRACT_UNKNOWN;
    }
    return pc->get(period, static_cast<PeriodElement>(element));
}

std::int16_t period_extract_vantrel_fast(std::uint64_t period_calendar, std::int32_t period, std::uint8_t element) {
    if (period == PERIOD_NULL) return EXTRACT_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "cal")) return EXTRACT_UNKNOWN;
    return pc->get(PeriodIndexValue::from_raw(period), static_cast<PeriodElement>(element));
}

std::int16_t period_extract_vantrel(const Logger *logger, RowIndex, std::int32_t, std::uint64_t period_calendar,
                                    std::int32_t period, const char *interval) {
    // A missing interval gives null here, where the date functions give unknown.
    if (is_unknown_string(interval)) return EXTRACT_UNKNOWN;
    if (is_null_or_empty(interval) || period == PERIOD_NULL) return EXTRACT_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "cal")) return EXTRACT_UNKNOWN;
    const auto element = _period_word(interval);
    if (!element) {
        _log(logger, "Unknown interval " + quote(interval));
        return EXTRACT_UNKNOWN;
    }
    if (!pc->has_element(*element)) {
        _log(logger, "Calendar " + quote(pc->calendar_name()) + " doesn't have interval " +
                         quote(period_element_to_string(*element)));
        return EXTRACT_UNKNOWN;
    }
    return pc->get(PeriodIndexValue::from_raw(period), *element);
}

std::int32_t period_vantrel(const Logger *logger, RowIndex, std::int32_t, std::uint64_t period_calendar,
                            std::int32_t date) {
    if (date == DATE_NULL) return PERIOD_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "cal")) return PERIOD_UNKNOWN;
    if (date == DATE_UNKNOWN) return PERIOD_UNKNOWN;
    try {
        return pc->period(DateValue::from_raw(date)).raw();
    } catch (const std::exception &error) {
        _log(logger, std::string("Period error: ") + error.what());
        return PERIOD_UNKNOWN;
    }
}

std::int32_t period_parse_vantrel(const Logger *logger, RowIndex, std::int32_t, std::uint64_t period_calendar,
                                  const char *text, const char *format, const char *column_name,
                                  std::int8_t format_given) {
    if (is_unknown_string(text) || is_unknown_string(format)) return PERIOD_UNKNOWN;
    if (is_null_or_empty(text)) return PERIOD_NULL;
    if (format_given != 0 && is_null_or_empty(format)) return PERIOD_UNKNOWN;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "cal")) return PERIOD_UNKNOWN;
    try {
        const std::string used = format_given != 0 ? std::string(format) : pc->effective_format();
        return pc->parse(text, used.c_str(), 1900).raw();
    } catch (const std::exception &error) {
        std::string message = "Error in period_parse()";
        if (!is_null_or_empty(column_name) && !is_unknown_string(column_name))
            message += " for column " + quote(column_name);
        _log(logger, message + ": " + error.what());
        return PERIOD_UNKNOWN;
    }
}

std::uint8_t weekday_vantrel(const Env *env, const char *origin, RowIndex, std::int32_t, std::int32_t date,
                             std::uint64_t calendar_address) {
    if (date == DATE_NULL) return 255;
    const Calendar *calendar = calendar_at(calendar_address);
    if (_missing(calendar, "cal")) return 254;
    try {
        const int dow = DateValue::from_raw(date).weekday() - 1; // Sunday 0 .. Saturday 6
        const int w = ((calendar->week_offset() + dow) % 7 + 7) % 7;
        return static_cast<std::uint8_t>(w == 0 ? 7 : w);
    } catch (const std::exception &error) {
        if (env)
            env->logger.log_error(
                VantrelError(Origin::parse(text_view(origin)), std::string("weekday() error: ") + error.what()));
        return 254;
    }
}

std::uint32_t age_vantrel_calendar(std::int32_t birth_date, std::int32_t date, std::uint64_t calendar_address) {
    if (birth_date == DATE_NULL || date == DATE_NULL) return 0xFFFFFFFFu;
    const Calendar *calendar = calendar_at(calendar_address);
    if (_missing(calendar, "cal")) return 0xFFFFFFFEu;
    const DateValue birth = DateValue::from_raw(birth_date), day = DateValue::from_raw(date);
    std::int64_t years = static_cast<std::int64_t>(calendar->year_of_period(calendar->period_of_date(day, PeriodElement::YEAR))) -
                         calendar->year_of_period(calendar->period_of_date(birth, PeriodElement::YEAR));
    const DateValue anniversary = calendar->offset_date(birth, PeriodElement::YEAR, static_cast<std::int32_t>(years));
    if (day.days_2000() < anniversary.days_2000()) --years;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(years, 0));
}

// ---- Offsets ----

std::int32_t date_offset_vantrel(const Logger *logger, RowIndex, std::int32_t, std::int32_t date,
                                 const char *interval, std::int32_t n) {
    if (is_unknown_string(interval) || is_null_or_empty(interval) || n == COUNT_NULL) return DATE_UNKNOWN;
    if (date == DATE_NULL || date == DATE_UNKNOWN) return date;
    const int code = interval_code(interval);
    try {
        switch (code) {
        case INTERVAL_YEAR:
        case INTERVAL_HALF:
        case INTERVAL_TERTILE:
        case INTERVAL_QUARTER:
        case INTERVAL_MONTH: return _add_months(date, static_cast<std::uint8_t>(code), n);
        case INTERVAL_WEEK: return _add_days_checked(date, 7 * static_cast<std::int64_t>(n));
        case INTERVAL_DAY: return _add_days_checked(date, n);
        default: break;
        }
    } catch (const std::out_of_range &error) {
        _log(logger, std::string("Interval out of range: ") + error.what());
        return DATE_UNKNOWN;
    }
    _log(logger, "Unknown interval " + quote(interval));
    return DATE_UNKNOWN;
}

std::int32_t date_offset_vantrel_fast(const Logger *logger, RowIndex, std::int32_t, std::int32_t date,
                                      std::uint8_t code, std::int32_t n) {
    if (date == DATE_NULL) return date;
    if (n == COUNT_NULL) return DATE_UNKNOWN;
    if (date == DATE_UNKNOWN) return date;
    try {
        switch (code) {
        case INTERVAL_YEAR:
        case INTERVAL_HALF:
        case INTERVAL_TERTILE:
        case INTERVAL_QUARTER:
        case INTERVAL_MONTH: return _add_months(date, code, n);
        case INTERVAL_WEEK: return _add_days_range(date, 7 * static_cast<std::int64_t>(n));
        case INTERVAL_DAY:
        case INTERVAL_YEAR_DAY: return _add_days_range(date, n);
        default: return date;
        }
    } catch (const std::out_of_range &error) {
        _log(logger, std::string("Interval out of range: ") + error.what());
        return DATE_UNKNOWN;
    }
}

std::int32_t date_offset_vantrel_calendar(const Logger *logger, RowIndex row, std::int32_t column,
                                          std::int32_t date, const char *interval, std::int32_t n,
                                          std::uint64_t calendar_address) {
    if (is_unknown_string(interval) || is_null_or_empty(interval) || n == COUNT_NULL) return DATE_UNKNOWN;
    if (date == DATE_NULL || date == DATE_UNKNOWN) return date;
    if (std::string_view(interval) == "day") return date_offset_vantrel(logger, row, column, date, interval, n);
    const Calendar *calendar = calendar_at(calendar_address);
    if (_missing(calendar, "cal")) return DATE_UNKNOWN;
    // Element names compare case-insensitively ("Month", "month" and "year-month" alike); a word
    // that names no element, and the offset's own errors, leave the function.
    const PeriodElement element = string_to_period_element(interval);
    return calendar->offset_date(DateValue::from_raw(date), element, n).raw();
}

namespace {

// The datetime moved by an interval code (1 .. 11).
std::int64_t _offset_datetime(std::int64_t datetime, int code, std::int32_t n) {
    const DateTimeValue value = DateTimeValue::from_raw(datetime);
    std::int32_t date = value.date_part().raw();
    std::int64_t ms = value.time_part().raw();
    switch (code) {
    case INTERVAL_YEAR:
    case INTERVAL_HALF:
    case INTERVAL_TERTILE:
    case INTERVAL_QUARTER:
    case INTERVAL_MONTH: date = _add_months(date, static_cast<std::uint8_t>(code), n); break;
    case INTERVAL_WEEK: date = _add_days_range(date, 7 * static_cast<std::int64_t>(n)); break;
    case INTERVAL_DAY:
    case INTERVAL_YEAR_DAY: date = _add_days_range(date, n); break;
    case INTERVAL_HOUR: ms += 3600000LL * n; break;
    case INTERVAL_MINUTE: ms += 60000LL * n; break;
    case INTERVAL_SECOND: ms += 1000LL * n; break;
    default: unreachable();
    }
    // Whole days of the time carry into the date (floor division), leaving 0 .. 86399999 ms.
    const std::int64_t days = Table::Calendar::floor_div(ms, 86400000LL);
    if (days != 0) {
        date = _add_days_range(date, days);
        ms -= days * 86400000LL;
    }
    return DateTimeValue::combine(DateValue::from_raw(date), TimeValue::from_ms_since_midnight(static_cast<std::uint32_t>(ms)))
        .raw();
}

std::int64_t _offset_datetime_logged(const Logger *logger, std::int64_t datetime, int code, std::int32_t n) {
    try {
        return _offset_datetime(datetime, code, n);
    } catch (const std::out_of_range &error) {
        _log(logger, std::string("Interval out of range: ") + error.what());
        return DATETIME_UNKNOWN;
    }
}

} // namespace

std::int64_t datetime_offset_vantrel(const Logger *logger, RowIndex, std::int32_t, std::int64_t datetime,
                                     const char *interval, std::int32_t n) {
    const DateTimeValue value = DateTimeValue::from_raw(datetime);
    if (value.is_null()) return DATETIME_NULL;
    if (n == COUNT_NULL || value.is_unknown()) return DATETIME_UNKNOWN;
    if (is_unknown_string(interval) || is_null_or_empty(interval)) return DATETIME_UNKNOWN;
    const int code = interval_code(interval);
    if (code == INTERVAL_NONE || code == INTERVAL_YEAR_DAY) {
        _log(logger, "Unknown interval " + quote(interval));
        return DATETIME_UNKNOWN;
    }
    return _offset_datetime_logged(logger, datetime, code, n);
}

std::int64_t datetime_offset_vantrel_fast(const Logger *logger, RowIndex, std::int32_t, std::int64_t datetime,
                                          std::uint8_t code, std::int32_t n) {
    const DateTimeValue value = DateTimeValue::from_raw(datetime);
    if (value.is_null()) return DATETIME_NULL;
    if (n == COUNT_NULL || value.is_unknown()) return DATETIME_UNKNOWN;
    if (code < INTERVAL_YEAR || code > INTERVAL_SECOND) unreachable();
    return _offset_datetime_logged(logger, datetime, code, n);
}

std::int32_t period_offset_vantrel(const Logger *logger, RowIndex, std::int32_t, std::uint64_t period_calendar,
                                   std::int32_t period, const char *interval, std::int32_t n) {
    if (n == COUNT_NULL || is_unknown_string(interval)) return PERIOD_UNKNOWN;
    if (is_null_or_empty(interval) || period == PERIOD_NULL) return PERIOD_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "cal")) return PERIOD_UNKNOWN;
    const auto element = _period_word(interval);
    if (!element) {
        _log(logger, "Unknown interval " + quote(interval));
        return PERIOD_UNKNOWN;
    }
    if (!pc->has_element(*element)) {
        _log(logger, "Calendar " + quote(pc->calendar_name()) + " doesn't have interval " +
                         quote(period_element_to_string(*element)));
        return PERIOD_UNKNOWN;
    }
    try {
        return pc->offset(PeriodIndexValue::from_raw(period), *element, n).raw();
    } catch (const std::exception &error) {
        _log(logger, std::string("Period offset error: ") + error.what());
        return PERIOD_UNKNOWN;
    }
}

std::int32_t period_offset_vantrel_fast(const Logger *logger, RowIndex, std::int32_t, std::uint64_t period_calendar,
                                        std::int32_t period, std::uint8_t element, std::int32_t n) {
    if (n == COUNT_NULL) return PERIOD_UNKNOWN;
    if (period == PERIOD_NULL) return PERIOD_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (_missing(pc, "cal")) return PERIOD_UNKNOWN;
    try {
        const PeriodIndexValue moved =
            pc->offset(PeriodIndexValue::from_raw(period), static_cast<PeriodElement>(element), n);
        return PeriodIndexValue::from_raw(moved.index()).raw(); // index() refuses null and unknown
    } catch (const std::exception &error) {
        _log(logger, std::string("Period offset error: ") + error.what());
        return PERIOD_UNKNOWN;
    }
}

// ---- First and last days ----

namespace {

std::int32_t _interval_bound(std::int32_t date, std::uint8_t code, bool end) {
    const YearMonthDay ymd = DateValue::from_raw(date).year_month_day();
    int first_month = 1, last_month = 12;
    switch (code) {
    case INTERVAL_YEAR: break;
    case INTERVAL_HALF:
    case INTERVAL_TERTILE:
    case INTERVAL_QUARTER: {
        const int span = code == INTERVAL_HALF ? 6 : code == INTERVAL_TERTILE ? 4 : 3;
        first_month = (ymd.month - 1) / span * span + 1;
        last_month = (ymd.month + span - 1) / span * span;
        break;
    }
    case INTERVAL_MONTH: first_month = last_month = ymd.month; break;
    case INTERVAL_WEEK: {
        const int dow = DateValue::from_raw(date).weekday() - 1; // Sunday 0
        return end ? _add_days_checked(date, 6 - dow) : _add_days_checked(date, -dow);
    }
    default: throw std::invalid_argument("Invalid interval");
    }
    return end ? days_from_civil_2000(ymd.year, last_month, days_in_month(ymd.year, last_month))
               : days_from_civil_2000(ymd.year, first_month, 1);
}

std::int32_t _bound_fast(const Logger *logger, std::int32_t date, std::uint8_t code, bool end) {
    if (date == DATE_NULL) return date;
    try {
        return _interval_bound(date, code, end);
    } catch (const std::exception &error) {
        _log_caught(logger, error);
        return DATE_UNKNOWN;
    }
}

std::int32_t _bound_text(const Logger *logger, const char *origin, std::int32_t date, const char *interval, bool end) {
    if (is_unknown_string(interval)) return DATE_UNKNOWN;
    if (is_null_or_empty(interval) || std::string_view(interval) == "day") return date;
    const int code = interval_code(interval);
    if (code == INTERVAL_NONE) {
        _log_unknown_interval(logger, origin, interval);
        return DATE_UNKNOWN;
    }
    return _bound_fast(logger, date, static_cast<std::uint8_t>(code), end);
}

std::int32_t _bound_calendar(const Logger *logger, std::int32_t date, const char *interval,
                             std::uint64_t calendar_address, bool end) {
    if (is_unknown_string(interval)) return DATE_UNKNOWN;
    if (is_null_or_empty(interval) || std::string_view(interval) == "day") return date;
    if (interval_code(interval) == INTERVAL_NONE) {
        _log(logger, "Unknown interval " + quote(interval));
        return DATE_UNKNOWN;
    }
    if (date == DATE_NULL) return date;
    const Calendar *calendar = calendar_at(calendar_address);
    if (!calendar) return DATE_UNKNOWN; // the precondition: never used without a calendar
    try {
        const DateValue value = DateValue::from_raw(date);
        value.date(); // the unknown date fails here
        const PeriodElement type = _period_type(string_to_period_element(interval));
        const auto pc = calendar->period_calendar(type);
        const PeriodIndexValue period = pc->period(value);
        return (end ? pc->last(period) : pc->first(period)).raw();
    } catch (const std::exception &error) {
        _log_caught(logger, error);
        return DATE_UNKNOWN;
    }
}

std::int32_t _bound_pc_fast(const Logger *logger, const char *origin, std::uint64_t period_calendar,
                            std::int32_t period, std::uint8_t code, bool end) {
    if (period == PERIOD_NULL) return DATE_NULL;
    const PeriodCalendar *pc = period_calendar_at(period_calendar);
    if (!pc) return DATE_UNKNOWN; // the precondition: never used without a calendar
    try {
        const PeriodIndexValue value = PeriodIndexValue::from_raw(period);
        if (code == INTERVAL_NONE || code == INTERVAL_DAY) return (end ? pc->last(value) : pc->first(value)).raw();
        const auto element = static_cast<PeriodElement>(interval_period_index(code));
        if (pc->has_element(element))
            return (end ? pc->last(value, element) : pc->first(value, element)).raw();
        throw VantrelError(Origin::parse(text_view(origin)), "Calendar " + quote(pc->describe()) + " does not have a " +
                                                                 period_element_to_string(element) + " element");
    } catch (const std::exception &error) {
        _log_caught(logger, error);
        return DATE_UNKNOWN;
    }
}

std::int32_t _bound_pc(const Logger *logger, const char *origin, std::uint64_t period_calendar, std::int32_t period,
                       const char *interval, bool end) {
    if (is_unknown_string(interval)) return DATE_UNKNOWN;
    if (is_null_or_empty(interval)) return _bound_pc_fast(logger, origin, period_calendar, period, INTERVAL_NONE, end);
    const int code = interval_code(interval);
    if (code == INTERVAL_NONE) {
        _log_unknown_interval(logger, origin, interval);
        return DATE_UNKNOWN;
    }
    return _bound_pc_fast(logger, origin, period_calendar, period, static_cast<std::uint8_t>(code), end);
}

} // namespace

std::int32_t period_start_vantrel_fast(const Logger *logger, const char *, RowIndex, std::int32_t, std::int32_t date,
                                       std::uint8_t code) {
    return _bound_fast(logger, date, code, false);
}
std::int32_t period_end_vantrel_fast(const Logger *logger, const char *, RowIndex, std::int32_t, std::int32_t date,
                                     std::uint8_t code) {
    return _bound_fast(logger, date, code, true);
}
std::int32_t period_start_vantrel(const Logger *logger, const char *origin, RowIndex, std::int32_t, std::int32_t date,
                                  const char *interval) {
    return _bound_text(logger, origin, date, interval, false);
}
std::int32_t period_end_vantrel(const Logger *logger, const char *origin, RowIndex, std::int32_t, std::int32_t date,
                                const char *interval) {
    return _bound_text(logger, origin, date, interval, true);
}
std::int32_t period_start_vantrel_calendar(const Logger *logger, const char *, RowIndex, std::int32_t,
                                           std::int32_t date, const char *interval, std::uint64_t calendar) {
    return _bound_calendar(logger, date, interval, calendar, false);
}
std::int32_t period_end_vantrel_calendar(const Logger *logger, const char *, RowIndex, std::int32_t,
                                         std::int32_t date, const char *interval, std::uint64_t calendar) {
    return _bound_calendar(logger, date, interval, calendar, true);
}
std::int32_t period_start_vantrel_pc_fast(const Logger *logger, const char *origin, RowIndex, std::int32_t,
                                          std::uint64_t period_calendar, std::int32_t period, std::uint8_t code) {
    return _bound_pc_fast(logger, origin, period_calendar, period, code, false);
}
std::int32_t period_end_vantrel_pc_fast(const Logger *logger, const char *origin, RowIndex, std::int32_t,
                                        std::uint64_t period_calendar, std::int32_t period, std::uint8_t code) {
    return _bound_pc_fast(logger, origin, period_calendar, period, code, true);
}
std::int32_t period_start_vantrel_pc(const Logger *logger, const char *origin, RowIndex, std::int32_t,
                                     std::uint64_t period_calendar, std::int32_t period, const char *interval) {
    return _bound_pc(logger, origin, period_calendar, period, interval, false);
}
std::int32_t period_end_vantrel_pc(const Logger *logger, const char *origin, RowIndex, std::int32_t,
                                   std::uint64_t period_calendar, std::int32_t period, const char *interval) {
    return _bound_pc(logger, origin, period_calendar, period, interval, true);
}

} // namespace Vantrel::ExpressionSemantics
