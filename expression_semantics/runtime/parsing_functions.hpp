// Run-time functions that parse texts into values (parse_integer, parse_fixed100, parse_float),
// the regular-expression functions, the two elapsed-time functions, and the pieces the date and
// time functions share: interval words and codes, the hours-minutes-seconds text and the filling
// of a time pattern.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <unicode/numfmt.h>
#include <unicode/regex.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

// Interval codes; 1 to 6 are the period types 0 to 5 of the calendars.
enum IntervalCode : std::uint8_t {
    INTERVAL_NONE = 0,
    INTERVAL_YEAR = 1,
    INTERVAL_HALF = 2,
    INTERVAL_TERTILE = 3,
    INTERVAL_QUARTER = 4,
    INTERVAL_MONTH = 5,
    INTERVAL_WEEK = 6,
    INTERVAL_DAY = 7,
    INTERVAL_YEAR_DAY = 8,
    INTERVAL_HOUR = 9,
    INTERVAL_MINUTE = 10,
    INTERVAL_SECOND = 11,
};

// The code of an interval word, compared exactly and case-sensitively; 0 for any other word.
int interval_code(std::string_view word);
// Codes 1 to 6 give the period types 0 to 5; anything else throws std::invalid_argument
// "Invalid interval".
int interval_period_index(int code);
// Hours in decimal, ":", two-digit minutes, ":", two-digit seconds.
std::string hms_text(std::int64_t hours, std::int64_t minutes, std::int64_t seconds);
// Fills the H, M and S placeholders of a time pattern (a doubled letter pads to two digits); a
// missing hours or minutes placeholder carries into the next smaller unit; "-" in front when any
// input is negative. (Wider than the 32 bits of a time value's parts, so large
// time values print without overflow.)
std::string format_hms(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::string_view pattern);

// Base-10 integer; null for a null or empty text; unknown when characters follow the number, when
// it does not fit 64 bits, and when it reads as one of the two sentinel words.
std::int64_t parse_integer(const char *text);
// A decimal number with at most two decimals, in hundredths; null for a null or empty text,
// unknown for anything else that does not read.
std::int64_t parse_fixed100(const char *text);
// An ICU number format of the environment's locale (its default number style), or null after the
// logged error "Error creating number formatter in parse_float(): <code>".
icu::NumberFormat *parse_float_formatter_new(const Vantrel::Env *env);
// A number in the locale's format, else in the C library's "C" locale form; null (-inf) for a
// null or empty text; unknown (NaN) after the logged error "Parse error in parse_float()".
double parse_float(const Logger *const *logger_slot, icu::NumberFormat *formatter, const char *text);

// The matcher of a pattern, or null for a null pattern or one that does not compile (the logger,
// when there is one, receives "Invalid regular expression <pattern>: <ICU error>"). With the
// legacy syntax ( ) + ? { | } stand for themselves. Matching stops after a bounded number of
// steps of ICU's engine and then gives the unknown result.
icu::RegexMatcher *regex_compile(const Logger *logger, const char *pattern, std::int8_t case_insensitive,
                                 std::int8_t legacy_syntax);
void regex_free(icu::RegexMatcher *matcher);
// 1 when the pattern matches anywhere in the text (null as empty), else 0; -2 (unknown) without a
// matcher or when the match ran out of time.
std::int8_t regexp_match(const char *text, icu::RegexMatcher *matcher);
// The text of the first match; null when there is none or it is empty; the unknown string without
// a matcher or when the match ran out of time.
const char *regexp_value(StringAllocations *record, const char *text, icu::RegexMatcher *matcher);
// Every match replaced ("$1" group references); null for a null or empty text; a copy of the text
// without a matcher; the unknown string when the match ran out of time.
const char *regexp_subst(StringAllocations *record, const char *text, icu::RegexMatcher *matcher,
                         const char *replacement);
// The number of steps of ICU's match engine a match may take (a second or so): enough for any
// sensible pattern, and a runaway backtracking pattern stops instead of holding a core.
inline constexpr std::int32_t REGEX_TIME_LIMIT = 1000;

// The duration b - a of two datetimes as "[-]HH:MM:SS" (at least two hour digits); null and
// unknown inputs give the null and unknown strings.
const char *datetime_elapsed_text(StringAllocations *record, std::int64_t a, std::int64_t b);
// The duration between two (date text, time text) points as "[-]HH:MM:SS"; the null string when a
// time is missing or only one date is given; the unknown string after a logged parse error or
// for a date that does not exist.
const char *elapsed_time(const Vantrel::Env *env, RowIndex row, std::int32_t column, StringAllocations *record,
                         const char *date1, const char *time1, const char *date2, const char *time2);

// Microseconds from 1970-01-01 of a date text ("YYYY-MM-DD", "/" allowed, empty for 2000-01-01)
// and a time text ("h:m:s", empty for midnight); nothing after a logged parse error (logger may
// be null) or for a date that does not exist.
std::optional<std::int64_t> parse_date_and_time(std::string_view date, std::string_view time, const Logger *logger);

} // namespace Vantrel::ExpressionSemantics
