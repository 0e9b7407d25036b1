// The conventions shared by the run-time functions that compiled expression code calls through
// the callback table and that the interpreter calls directly: the encodings of values at the
// boundary, the record of texts handed to compiled code (StringAllocations), the errors that are
// kept for the caller instead of leaving a table entry, and the three value-to-text functions.
#pragma once

#include "common/env.hpp"
#include "common/logger.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/period_index_value.hpp"

#include <unicode/uobject.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::ExpressionSemantics {

// A row of a table as compiled code passes it; the functions never read it.
using RowIndex = std::uint32_t;
// The row and column the interpreter passes when it calls a run-time function directly.
inline constexpr RowIndex NO_ROW = 0xFFFFFFFFu;
inline constexpr std::int32_t NO_COLUMN = -1;

// Texts: a NUL-terminated UTF-8 pointer; the null pointer is the null string and the address 1
// the unknown string.
inline const char *const UNKNOWN_STRING = reinterpret_cast<const char *>(std::uintptr_t{1});
inline bool is_unknown_string(const char *text) noexcept { return text == UNKNOWN_STRING; }
// A null or empty text; the two are one input everywhere (never call it with the unknown string).
inline bool is_null_or_empty(const char *text) noexcept { return text == nullptr || *text == '\0'; }
// The text as a view; null reads as empty.
inline std::string_view text_view(const char *text) noexcept {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// The text between two double-quote characters, nothing escaped (messages name texts this way).
inline std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Booleans: a signed byte.
inline constexpr std::int8_t BOOLEAN_FALSE = 0;
inline constexpr std::int8_t BOOLEAN_TRUE = 1;
inline constexpr std::int8_t BOOLEAN_NULL = -1;
inline constexpr std::int8_t BOOLEAN_UNKNOWN = -2;

// Integers, fixed100 values (hundredths) and datetimes: 64 bits.
inline constexpr std::int64_t INTEGER_NULL = std::numeric_limits<std::int64_t>::min() + 1;
inline constexpr std::int64_t INTEGER_UNKNOWN = std::numeric_limits<std::int64_t>::min();

// Doubles: negative infinity is null, NaN unknown.
inline constexpr double DOUBLE_NULL = -std::numeric_limits<double>::infinity();
inline constexpr double DOUBLE_UNKNOWN = std::numeric_limits<double>::quiet_NaN();

// Dates and periods: 32 bits.
inline constexpr std::int32_t DATE_NULL = DateValue::null_raw;
inline constexpr std::int32_t DATE_UNKNOWN = DateValue::unknown_raw;
inline constexpr std::int32_t PERIOD_NULL = PeriodIndexValue::NULL_RAW;
inline constexpr std::int32_t PERIOD_UNKNOWN = PeriodIndexValue::UNKNOWN_RAW;
inline constexpr std::int64_t DATETIME_NULL = DateTimeValue::null_raw;
inline constexpr std::int64_t DATETIME_UNKNOWN = DateTimeValue::unknown_raw;

// 16-bit results of the extraction functions.
inline constexpr std::int16_t EXTRACT_NULL = -32767;
inline constexpr std::int16_t EXTRACT_UNKNOWN = -32768;

// The texts that run-time functions hand to one running compiled function: every block is a
// C-library allocation listed here, and stays valid until the record is cleared or freed.
// One record belongs to one running compiled function (one thread).
struct StringAllocations {
    StringAllocations() = default;
    StringAllocations(const StringAllocations &) = delete;
    StringAllocations &operator=(const StringAllocations &) = delete;
    // Frees whatever is still listed.
    ~StringAllocations();

    // Texts and blocks listed since the record was made; clearing does not reset it.
    std::uint64_t count = 0;
    std::vector<void *> allocations;
};
// The name the string aggregation and time-value conversions use for the same record.
using StringAllocationList = StringAllocations;

// A new, empty record.
StringAllocations *string_allocations_new();
// A listed block of size bytes from the C library allocator.
void *string_allocations_malloc(StringAllocations *record, std::uint64_t size);
// Frees every listed block; the count stays.
void string_allocations_clear(StringAllocations *record);
// Frees every listed block, logs "<count> string allocations" at debug level, frees the record.
void string_allocations_free(const Logger *logger, StringAllocations *record);
// Null for a null or empty text, else a listed copy.
const char *string_allocations_strdup(StringAllocations *record, const char *text);
// The null string for an empty text, else a listed NUL-terminated copy of the bytes.
const char *listed_copy(StringAllocations *record, std::string_view text);

// Errors that a run-time function lets escape (the evaluator's callers see them as they are)
// never leave a callback-table entry: the entry keeps the first one for the calling thread and
// returns the unknown value of its result. The C++ code that runs a compiled function rethrows
// the kept error after the function returns, so the request fails with it.
void keep_runtime_error(std::exception_ptr error) noexcept;
// Whether the calling thread holds a kept error.
bool runtime_error_pending() noexcept;
// Rethrows the calling thread's kept error (and forgets it); nothing when there is none.
void rethrow_runtime_error();
// Forgets the calling thread's kept error.
void clear_runtime_error() noexcept;

// Value to text (listed copies): "<null>" and "<unknown>" for the sentinels.
// 1 "true", -1 "<null>", -2 "<unknown>", anything else "false".
const char *boolean_to_string(StringAllocations *record, std::int8_t value);
// The number format "0" of the default locale.
const char *integer_to_string(StringAllocations *record, std::int64_t value);
// The number format "0.#######" of the default locale.
const char *double_to_string(StringAllocations *record, double value);

// Destroys an object that a run-time function made for compiled code (the number formatter of
// parse_float, a time zone) through its virtual destructor; null does nothing.
void release_runtime_object(icu::UObject *object);

} // namespace Vantrel::ExpressionSemantics
