#include "expression_semantics/runtime/debug_functions.hpp"

#include "expression_semantics/runtime/calendar_functions.hpp"

#include "expressions/statistical_tables.hpp"
#include "genesis/env.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace Vantrel::ExpressionSemantics {

std::string debug_boolean_text(std::int8_t value) {
    switch (value) {
    case BOOLEAN_NULL: return "NULL";
    case BOOLEAN_UNKNOWN: return "ERROR";
    case BOOLEAN_TRUE: return "True";
    case BOOLEAN_FALSE: return "False";
    default: return "BAD!";
    }
}

std::string debug_integer_text(std::int64_t value) {
    if (value == INTEGER_NULL) return "NULL";
    if (value == INTEGER_UNKNOWN) return "ERROR";
    return std::to_string(value);
}

std::string debug_double_text(double value) {
    if (std::isnan(value)) return "ERROR";
    if (value == DOUBLE_NULL) return "NULL";
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", value);
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

namespace {

std::string _quoted_text(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string _string_text(const char *text) {
    if (text == nullptr) return "<null>";
    if (is_unknown_string(text)) return "<unknown>";
    return _quoted_text(text);
}

std::string _date_text(std::int32_t value) {
    if (value == DATE_NULL) return _quoted_text("<null>");
    if (value == DATE_UNKNOWN) return _quoted_text("<unknown>");
    return _quoted_text(DateValue::from_raw(value).to_string());
}

std::string _line(const char *label, const std::string &value) { return "DEBUG: " + std::string(text_view(label)) + ": " + value; }

void _log(const Logger *logger, const char *label, const std::string &value) {
    if (logger) logger->info(_line(label, value), {});
}

void _dump(const std::string &line) { std::cerr << line << '\n' << std::flush; }

} // namespace

void debug_boolean(const Logger *logger, const char *label, std::int8_t value) {
    _log(logger, label, debug_boolean_text(value));
}
void debug_date(const Logger *logger, const char *label, std::int32_t value) { _log(logger, label, _date_text(value)); }
void debug_integer(const Logger *logger, const char *label, std::int64_t value) {
    _log(logger, label, debug_integer_text(value));
}
void debug_double(const Logger *logger, const char *label, double value) {
    _log(logger, label, debug_double_text(value));
}
void debug_fixed100(const Logger *logger, const char *label, std::int64_t value) {
    // The null and unknown hundredths are not told apart: they print as the numbers they are.
    _log(logger, label, debug_double_text(static_cast<double>(value) / 100.0));
}
void debug_period(const Logger *logger, const char *label, std::int32_t period, std::uint64_t period_calendar) {
    std::string text;
    try {
        text = period_calendar_at(period_calendar)->format(PeriodIndexValue::from_raw(period));
    } catch (const std::exception &) {
        text = "ERROR";
    }
    _log(logger, label, text);
}
void debug_string(const Logger *logger, const char *label, const char *text) { _log(logger, label, _string_text(text)); }

void dump_boolean(const char *label, std::int8_t value) { _dump(_line(label, debug_boolean_text(value))); }
void dump_date(const char *label, std::int32_t value) {
    // Every value with the date's default text.
    _dump(_line(label, _quoted_text(DateValue::from_raw(value).to_string())));
}
void dump_datetime(const char *label, std::int64_t value) {
    const DateTimeValue datetime = DateTimeValue::from_raw(value);
    const std::string text = datetime.is_null()      ? std::string("<null>")
                             : datetime.is_unknown() ? std::string("<unknown>")
                                                     : datetime.to_string();
    _dump(_line(label, _quoted_text(text)));
}
void dump_double(const char *label, double value) { _dump(_line(label, debug_double_text(value))); }
void dump_fixed100(const char *label, std::int64_t value) {
    _dump(_line(label, debug_double_text(static_cast<double>(value) / 100.0)));
}
void dump_integer(const char *label, std::int64_t value) { _dump(_line(label, debug_integer_text(value))); }
void dump_message(const char *text) { _dump(std::string(text_view(text))); }
void dump_pointer(const char *text, const void *pointer) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    _dump(std::string(text_view(text)) + ": " + buffer);
}
void dump_string(const char *label, const char *text) { _dump(_line(label, _string_text(text))); }

std::int64_t info_helper_integer(const Env *env, RowIndex, std::int32_t, const std::int64_t *values,
                                 std::uint64_t count) {
    std::uint64_t i = 0;
    while (i < count && values[i] == INTEGER_NULL) ++i;
    if (i == count) return INTEGER_NULL;
    const std::int64_t candidate = values[i];
    for (++i; i < count; ++i) {
        if (values[i] == INTEGER_NULL || values[i] == candidate) continue;
        if (env)
            env->logger.error("_info_helper() error: string " + std::to_string(candidate) + " != " +
                                  std::to_string(values[i]),
                              {});
        return INTEGER_UNKNOWN;
    }
    return candidate;
}

const char *info_helper_string(const Env *env, RowIndex, std::int32_t, StringAllocations *record,
                               const char *const *values, std::uint64_t count) {
    // The unknown string, should one arrive, is a value equal only to itself.
    auto same = [](const char *a, const char *b) {
        if (is_unknown_string(a) || is_unknown_string(b)) return a == b;
        return std::strcmp(a, b) == 0;
    };
    auto shown = [](const char *text) { return is_unknown_string(text) ? std::string("<unknown>") : std::string(text); };
    // Empty texts are nulls, as everywhere.
    auto null = [](const char *text) { return !is_unknown_string(text) && is_null_or_empty(text); };
    std::uint64_t i = 0;
    while (i < count && null(values[i])) ++i;
    if (i == count) return nullptr;
    const char *candidate = values[i];
    for (++i; i < count; ++i) {
        if (null(values[i]) || same(values[i], candidate)) continue;
        if (env)
            env->logger.error("_info_helper() error: string " + quote(shown(candidate)) + " != " + quote(shown(values[i])),
                              {});
        return UNKNOWN_STRING;
    }
    if (is_unknown_string(candidate)) return UNKNOWN_STRING;
    return string_allocations_strdup(record, candidate);
}

IntegerCounter *integer_counter_new(std::int8_t width) {
    switch (width) {
    case 1: return new IntegerCounter(std::in_place_index<0>);
    case 2: return new IntegerCounter(std::in_place_index<1>);
    case 4: return new IntegerCounter(std::in_place_index<2>);
    case 8: return new IntegerCounter(std::in_place_index<3>);
    default: VANTREL_ASSERT(false);
    }
    return nullptr;
}

void integer_counter_add_int8(IntegerCounter *counter, std::int8_t value) { std::get<0>(*counter).insert(value); }
void integer_counter_add_int16(IntegerCounter *counter, std::int16_t value) { std::get<1>(*counter).insert(value); }
void integer_counter_add_int32(IntegerCounter *counter, std::int32_t value) { std::get<2>(*counter).insert(value); }
void integer_counter_add_int64(IntegerCounter *counter, std::int64_t value) { std::get<3>(*counter).insert(value); }

namespace {

template <std::size_t I>
void _merge(IntegerCounter &a, const IntegerCounter &b) {
    const auto &from = std::get<I>(b);
    std::get<I>(a).insert(from.begin(), from.end());
}

} // namespace

void integer_counter_combine(IntegerCounter *a, IntegerCounter *b) {
    VANTREL_ASSERT(a->index() == b->index());
    switch (a->index()) {
    case 0: _merge<0>(*a, *b); break;
    case 1: _merge<1>(*a, *b); break;
    case 2: _merge<2>(*a, *b); break;
    case 3: _merge<3>(*a, *b); break;
    default: VANTREL_ASSERT(false);
    }
}

std::int64_t integer_counter_read(IntegerCounter *counter) {
    switch (counter->index()) {
    case 0: return static_cast<std::int64_t>(std::get<0>(*counter).size());
    case 1: return static_cast<std::int64_t>(std::get<1>(*counter).size());
    case 2: return static_cast<std::int64_t>(std::get<2>(*counter).size());
    case 3: return static_cast<std::int64_t>(std::get<3>(*counter).size());
    default: VANTREL_ASSERT(false);
    }
    return 0;
}

void integer_counter_free(IntegerCounter *counter) { delete counter; }

std::int8_t sorted_int64_contains(const std::int64_t *values, std::uint32_t count, std::int64_t value) {
    const std::int64_t *end = values + count;
    const std::int64_t *found = std::lower_bound(values, end, value);
    return found != end && *found == value ? BOOLEAN_TRUE : BOOLEAN_FALSE;
}

std::int8_t sorted_bytes_contains(const void *keys, const void *key, std::uint32_t count, std::uint64_t width) {
    const auto *base = static_cast<const unsigned char *>(keys);
    const auto size = static_cast<std::size_t>(width);
    std::size_t low = 0, high = count; // the first key not below the sought one lies in [low, high]
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (std::memcmp(base + middle * size, key, size) < 0) low = middle + 1;
        else high = middle;
    }
    return low < count && std::memcmp(base + low * size, key, size) == 0 ? BOOLEAN_TRUE : BOOLEAN_FALSE;
}

std::int32_t age_years(std::int32_t birth_date, std::int32_t date) {
    if (birth_date == DATE_NULL || date == DATE_NULL) return -1;
    const YearMonthDay birth = DateValue::from_raw(birth_date).year_month_day();
    const YearMonthDay day = DateValue::from_raw(date).year_month_day();
    std::int32_t years = day.year - birth.year;
    if (day.month < birth.month || (day.month == birth.month && day.day < birth.day)) --years;
    return std::max(years, 0);
}

double great_circle_km(double lat1, double lon1, double lat2, double lon2) {
    constexpr double radians = 0.017453292519943295;
    lat1 *= radians;
    lon1 *= radians;
    lat2 *= radians;
    lon2 *= radians;
    const double c = std::cos(lat2) * std::cos(lat1) * std::cos(lon2 - lon1) + std::sin(lat2) * std::sin(lat1);
    return 6371.0 * std::acos(std::clamp(c, -1.0, 1.0));
}

std::int64_t now(const Genesis::Env *env) { return env->now.raw(); }

void named_counter_increment(const char *name) { counter_increment(name); }

std::uint32_t named_counter_take(const char *name) { return static_cast<std::uint32_t>(counter_read_and_reset(name)); }

std::int32_t raise_test_error() { throw std::logic_error("HEY THERE"); }

} // namespace Vantrel::ExpressionSemantics
