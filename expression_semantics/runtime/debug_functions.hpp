// Run-time functions for debugging compiled expressions (printers to the request log and to
// standard error), the consistency check of `info`, distinct counting of integers, sorted
// lookups, the request time, ages, great-circle distances and the named counters.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <variant>

namespace Vantrel::Genesis {
struct Env;
}

namespace Vantrel::ExpressionSemantics {

// ---- Printers: "DEBUG: <label>: <value text>" ----

// The value texts of the printers.
std::string debug_boolean_text(std::int8_t value);
std::string debug_integer_text(std::int64_t value);
std::string debug_double_text(double value);

// Through the log at INFO level (nothing below INFO).
void debug_boolean(const Logger *logger, const char *label, std::int8_t value);
void debug_date(const Logger *logger, const char *label, std::int32_t value);
// Datetimes print as their raw 64-bit number: one function serves both entries.
void debug_integer(const Logger *logger, const char *label, std::int64_t value);
void debug_double(const Logger *logger, const char *label, double value);
void debug_fixed100(const Logger *logger, const char *label, std::int64_t value);
void debug_period(const Logger *logger, const char *label, std::int32_t period, std::uint64_t period_calendar);
void debug_string(const Logger *logger, const char *label, const char *text);

// The same lines on standard error (standard output carries the engine's protocol only), each
// followed by a flush.
void dump_boolean(const char *label, std::int8_t value);
void dump_date(const char *label, std::int32_t value);
void dump_datetime(const char *label, std::int64_t value);
void dump_double(const char *label, double value);
void dump_fixed100(const char *label, std::int64_t value);
void dump_integer(const char *label, std::int64_t value);
// "<text>\n".
void dump_message(const char *text);
// "<text>: <pointer>\n".
void dump_pointer(const char *text, const void *pointer);
void dump_string(const char *label, const char *text);

// ---- The value all rows share ----

// The one non-null value of the array (empty texts are nulls); null when there is none; unknown
// after the logged "_info_helper() error: string <a> != <b>".
std::int64_t info_helper_integer(const Vantrel::Env *env, RowIndex row, std::int32_t column, const std::int64_t *values,
                                 std::uint64_t count);
const char *info_helper_string(const Vantrel::Env *env, RowIndex row, std::int32_t column, StringAllocations *record,
                               const char *const *values, std::uint64_t count);

// ---- Distinct counting of integers of one width ----

template <class T>
using IntegerSet = boost::unordered_flat_set<T>;

struct IntegerCounter
    : std::variant<IntegerSet<std::int8_t>, IntegerSet<std::int16_t>, IntegerSet<std::int32_t>, IntegerSet<std::int64_t>> {
    using variant::variant;
};

// Width 1, 2, 4 or 8 bytes; any other width is an assertion failure.
IntegerCounter *integer_counter_new(std::int8_t width);
// The counter's width must match (else std::bad_variant_access).
void integer_counter_add_int8(IntegerCounter *counter, std::int8_t value);
void integer_counter_add_int16(IntegerCounter *counter, std::int16_t value);
void integer_counter_add_int32(IntegerCounter *counter, std::int32_t value);
void integer_counter_add_int64(IntegerCounter *counter, std::int64_t value);
// Adds every value of b to a (same width); b is unchanged.
void integer_counter_combine(IntegerCounter *a, IntegerCounter *b);
std::int64_t integer_counter_read(IntegerCounter *counter);
void integer_counter_free(IntegerCounter *counter);

// ---- Lookups and small computations ----

// Whether the ascending array holds the value.
std::int8_t sorted_int64_contains(const std::int64_t *values, std::uint32_t count, std::int64_t value);
// Whether count keys of width bytes each, ascending by memcmp, hold the key.
std::int8_t sorted_bytes_contains(const void *keys, const void *key, std::uint32_t count, std::uint64_t width);
// Whole years (never below 0) from the birth date to the date; -1 when a date is null.
std::int32_t age_years(std::int32_t birth_date, std::int32_t date);
// Kilometres between two points (degrees) on a sphere of radius 6371.
double great_circle_km(double lat1, double lon1, double lat2, double lon2);
// The request time (local date and time, whole seconds) fixed when the environment was made.
std::int64_t now(const Genesis::Env *env);
void named_counter_increment(const char *name);
// The count, which is set back to 0 (a missing name reads 0).
std::uint32_t named_counter_take(const char *name);
// Throws std::logic_error "HEY THERE" (for tests of the error path of compiled code).
std::int32_t raise_test_error();

} // namespace Vantrel::ExpressionSemantics
