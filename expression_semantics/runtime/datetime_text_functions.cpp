#include "expression_semantics/runtime/datetime_text_functions.hpp"

#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"

#include "common/env.hpp"
#include "expressions/statistical_tables.hpp"
#include "table/calendar/gregorian.hpp"
#include "types/date_format.hpp"
#include "types/datetime_errors.hpp"
#include "types/datetime_format.hpp"

#include <cctype>
#include <limits>
#include <string>

namespace Vantrel::ExpressionSemantics {

namespace {

void _log(const Logger *logger, const std::string &message) {
    if (logger) logger->error(message, {});
}

std::string _format_text(const char *format) { return is_null_or_empty(format) ? std::string() : std::string(format); }

} // namespace

std::int32_t date_parse_vantrel(const Logger *logger, RowIndex, std::int32_t, const char *text, const char *format,
                                const char *column_name) {
    if (is_null_or_empty(text)) return DATE_NULL;
    // A malformed format that is no format error (too many semicolons) leaves the function.
    const DateParser parser(_format_text(format), 1900);
    try {
        return parser.parse_date(text).raw();
    } catch (const DateTimeFormatError &error) {
        _log(logger, "Bad date format " + quote(text_view(format)) + ": " + error.what());
    } catch (const DateTimeParseError &error) {
        std::string message = "Cannot parse date " + quote(text);
        if (!is_null_or_empty(column_name)) message += " in column " + quote(column_name);
        _log(logger, message + ": " + error.what());
    }
    return DATE_UNKNOWN;
}

std::int64_t datetime_parse_vantrel(const Logger *logger, RowIndex, std::int32_t, const char *text,
                                    const char *format) {
    if (is_null_or_empty(text)) return DATETIME_NULL;
    const DateTimeParser parser(_format_text(format), nullptr, 1900);
    try {
        return parser.parse_datetime(text).raw();
    } catch (const DateTimeFormatError &error) {
        _log(logger, "Bad datetime format " + quote(text_view(format)) + ": " + error.what());
    } catch (const DateTimeParseError &error) {
        _log(logger, "Cannot parse datetime " + quote(text) + ": " + error.what());
    }
    return DATETIME_UNKNOWN;
}

std::int32_t date_vantrel(const Logger *logger, RowIndex, std::int32_t, std::int64_t year, std::int64_t month,
                          std::int64_t day) {
    if (year == INTEGER_UNKNOWN || month == INTEGER_UNKNOWN || day == INTEGER_UNKNOWN) return DATE_UNKNOWN;
    if (year == INTEGER_NULL || month == INTEGER_NULL || day == INTEGER_NULL) return DATE_NULL;
    try {
        // Checked on the 64-bit numbers: narrowed first, 67536 would pass as the year 2000.
        if (year < 1400 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
            throw DateTimeParseError("Date out of range");
        return DateValue::from_ymd_for_parse(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))
            .raw();
    } catch (const VantrelError &error) {
        _log(logger, std::string("Date error: ") + error.what());
        return DATE_UNKNOWN;
    }
}

std::int64_t datetime_vantrel(const Logger *logger, RowIndex, std::int32_t, std::int32_t date, std::int32_t seconds) {
    try {
        const std::int64_t days = Table::Calendar::floor_div(seconds, 86400);
        const std::int64_t second_of_day = seconds - days * 86400;
        const TimeValue time = TimeValue::from_ms_since_midnight(static_cast<std::uint32_t>(second_of_day * 1000));
        // The null and unknown dates lie far outside the range and fail here.
        const std::int64_t target = static_cast<std::int64_t>(date) + days;
        if (target < DateValue::min_days || target > DateValue::max_days)
            throw DateTimeParseError("Date value out of range");
        return DateTimeValue::combine(DateValue::from_days(static_cast<int>(target)), time).raw();
    } catch (const VantrelError &error) {
        _log(logger, error.what());
        return DATETIME_UNKNOWN;
    }
}

const char *format_date_vantrel(const Env *env, RowIndex, std::int32_t, StringAllocations *record, std::int32_t date,
                                const char *format) {
    try {
        const DateParser parser(_format_text(format), 1900);
        return listed_copy(record, parser.format_date(DateValue::from_raw(date)));
    } catch (const std::exception &error) {
        if (env) _log(&env->logger, std::string("Date formatting error: ") + error.what());
        return nullptr;
    }
}

const char *format_datetime_vantrel(const Env *env, RowIndex, std::int32_t, StringAllocations *record,
                                    std::int64_t datetime, const char *format) {
    try {
        const DateTimeParser parser(_format_text(format), nullptr, 1900);
        return listed_copy(record, parser.format_datetime(DateTimeValue::from_raw(datetime)));
    } catch (const std::exception &error) {
        if (env) _log(&env->logger, std::string("Date formatting error: ") + error.what());
        return nullptr;
    }
}

const char *format_period_vantrel(const Env *env, RowIndex, std::int32_t, StringAllocations *record,
                                  std::uint64_t period_calendar, std::int32_t period, const char *format) {
    try {
        const PeriodCalendar *pc = period_calendar_at(period_calendar);
        return listed_copy(record, pc->format(PeriodIndexValue::from_raw(period), is_null_or_empty(format) ? nullptr : format));
    } catch (const std::exception &error) {
        if (env) _log(&env->logger, std::string("Period formatting error: ") + error.what());
        return nullptr;
    }
}

std::int32_t read_time_field(std::string_view text, std::size_t &cursor, std::size_t width) {
    while (cursor < text.size() && std::isspace(static_cast<unsigned char>(text[cursor]))) ++cursor;
    bool negative = false;
    if (width == 0 && cursor < text.size() && text[cursor] == '-') {
        negative = true;
        ++cursor;
    }
    // Saturates at the 32-bit limit instead of overflowing on a long run of digits.
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (cursor < text.size() && std::isdigit(static_cast<unsigned char>(text[cursor])) &&
           (width == 0 || digits < width)) {
        value = std::min<std::int64_t>(value * 10 + (text[cursor] - '0'), std::numeric_limits<std::int32_t>::max());
        ++cursor;
        ++digits;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

namespace {

// The field a format letter starts: 'd' days (lower case only), h/H, m/M, s/S.
int _field_of(char c) {
    switch (c) {
    case 'd': return 0;
    case 'h':
    case 'H': return 1;
    case 'm':
    case 'M': return 2;
    case 's':
    case 'S': return 3;
    default: return -1;
    }
}

bool _is_field_letter(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == 'D' || upper == 'H' || upper == 'M' || upper == 'S';
}

} // namespace

const char *format_time_vantrel(const Env *, RowIndex, std::int32_t, StringAllocations *record, const char *text,
                                const char *format) {
    if (is_null_or_empty(text)) return nullptr;
    std::string_view input(text);
    const bool negative = input.front() == '-';
    std::size_t cursor = negative ? 1 : 0;
    std::int64_t values[4] = {0, 0, 0, 0}; // days, hours, minutes, seconds
    const std::string_view pattern = text_view(format);
    std::size_t f = 0;
    while (f < pattern.size() && cursor < input.size()) {
        const char c = pattern[f];
        const int field = _field_of(c);
        if (field >= 0) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::size_t run = 1;
            while (f + run < pattern.size() &&
                   std::toupper(static_cast<unsigned char>(pattern[f + run])) == static_cast<unsigned char>(upper))
                ++run;
            // Fields that touch the next field have fixed widths.
            const bool touches = f + run < pattern.size() && _is_field_letter(pattern[f + run]);
            values[field] = read_time_field(input, cursor, touches ? run : 0);
            f += run;
        } else {
            const std::size_t at = input.find(c, cursor);
            if (at == std::string_view::npos) break;
            cursor = at + 1;
            ++f;
        }
    }
    for (std::int64_t v : values)
        if (v < 0) return nullptr;
    std::int64_t seconds = values[3], minutes = values[2], hours = values[1];
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    hours += 24 * values[0];
    const std::string out = (negative ? "-" : "") + hms_text(hours, minutes, seconds);
    return listed_copy(record, out);
}

const char *time_string_vantrel(const Env *, StringAllocations *record, std::int64_t datetime) {
    const DateTimeValue value = DateTimeValue::from_raw(datetime);
    if (value.is_unknown()) return UNKNOWN_STRING;
    if (value.is_null()) return nullptr;
    const TimeValue time = value.time_part();
    std::string text = hms_text(time.hour(), time.minute(), time.second());
    if (time.hour() < 10) text.insert(text.begin(), '0');
    return listed_copy(record, text);
}

double random_vantrel() { return random(); }

} // namespace Vantrel::ExpressionSemantics
