#include "expression_semantics/runtime/parsing_functions.hpp"

#include "expression_semantics/runtime/text_transforms.hpp"

#include "common/env.hpp"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <mutex>
#include <stdexcept>

namespace Vantrel::ExpressionSemantics {

int interval_code(std::string_view word) {
    switch (word.size()) {
    case 3: return word == "day" ? INTERVAL_DAY : INTERVAL_NONE;
    case 4:
        if (word == "year") return INTERVAL_YEAR;
        if (word == "half") return INTERVAL_HALF;
        if (word == "week") return INTERVAL_WEEK;
        if (word == "hour") return INTERVAL_HOUR;
        return INTERVAL_NONE;
    case 5: return word == "month" ? INTERVAL_MONTH : INTERVAL_NONE;
    case 6:
        if (word == "minute") return INTERVAL_MINUTE;
        if (word == "second") return INTERVAL_SECOND;
        return INTERVAL_NONE;
    case 7:
        if (word == "tertile") return INTERVAL_TERTILE;
        if (word == "quarter") return INTERVAL_QUARTER;
        return INTERVAL_NONE;
    case 8: return word == "year_day" ? INTERVAL_YEAR_DAY : INTERVAL_NONE;
    default: return INTERVAL_NONE;
    }
}

int interval_period_index(int code) {
    if (code < INTERVAL_YEAR || code > INTERVAL_WEEK) throw std::invalid_argument("Invalid interval");
    return code - 1;
}

std::string hms_text(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                                static_cast<long long>(minutes), static_cast<long long>(seconds));
    return std::string(buffer, static_cast<std::size_t>(n));
}

namespace {

// Replaces the first XX (upper case, then lower case), else the first X (upper, then lower) by
// the value; false when the pattern has no placeholder for the letter.
bool _replace_time_placeholder(std::string &pattern, char upper, std::uint64_t value) {
    const char lower = static_cast<char>(upper - 'A' + 'a');
    const std::string doubles[] = {std::string(2, upper), std::string(2, lower)};
    for (const std::string &placeholder : doubles) {
        const std::size_t at = pattern.find(placeholder);
        if (at == std::string::npos) continue;
        std::string digits = std::to_string(value);
        if (digits.size() == 1) digits.insert(digits.begin(), '0');
        pattern.replace(at, 2, digits);
        return true;
    }
    for (char letter : {upper, lower}) {
        const std::size_t at = pattern.find(letter);
        if (at == std::string::npos) continue;
        pattern.replace(at, 1, std::to_string(value));
        return true;
    }
    return false;
}

} // namespace

std::string format_hms(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::string_view pattern) {
    const bool negative = hours < 0 || minutes < 0 || seconds < 0;
    // Unsigned 64 bits: the magnitudes of the callers' values and the carried units fit.
    const auto magnitude = [](std::int64_t v) {
        return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    };
    std::uint64_t h = magnitude(hours), m = magnitude(minutes), s = magnitude(seconds);
    std::string text(pattern);
    if (!_replace_time_placeholder(text, 'H', h)) m += h * 60;
    if (!_replace_time_placeholder(text, 'M', m)) s += m * 60;
    _replace_time_placeholder(text, 'S', s);
    return negative ? "-" + text : text;
}

namespace {

// The C library's base-10 conversion of the whole text: nothing when no digit is read, characters
// are left, or the value does not fit.
std::optional<std::int64_t> _whole_integer(const char *text) {
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE) return std::nullopt;
    // strtoll also reads "  -" style texts without digits as no conversion (end == text).
    return value;
}

bool _is_sentinel(std::int64_t value) { return value == INTEGER_NULL || value == INTEGER_UNKNOWN; }

} // namespace

std::int64_t parse_integer(const char *text) {
    if (is_null_or_empty(text)) return INTEGER_NULL;
    const auto value = _whole_integer(text);
    // The clamped ends of the range and the two sentinel words are no values a text can name.
    if (!value || _is_sentinel(*value)) return INTEGER_UNKNOWN;
    return *value;
}

std::int64_t parse_fixed100(const char *text) {
    if (is_null_or_empty(text)) return INTEGER_NULL;
    std::string digits(text);
    const std::size_t n = digits.size();
    std::int64_t scale = 100;
    if (n < 2) {
        scale = 100;
    } else if (digits[n - 1] == '.') {
        digits.pop_back();
    } else if (digits[n - 2] == '.') {
        digits.erase(n - 2, 1);
        scale = 10;
    } else if (n >= 3 && digits[n - 3] == '.') {
        digits.erase(n - 3, 1);
        scale = 1;
    }
    const auto value = _whole_integer(digits.c_str());
    if (!value) return INTEGER_UNKNOWN;
    std::int64_t hundredths = 0;
    if (__builtin_mul_overflow(*value, scale, &hundredths) || _is_sentinel(hundredths)) return INTEGER_UNKNOWN;
    return hundredths;
}

icu::NumberFormat *parse_float_formatter_new(const Env *env) {
    UErrorCode status = U_ZERO_ERROR;
    icu::NumberFormat *format = icu::NumberFormat::createInstance(icu::Locale(env->locale().c_str()), status);
    if (U_FAILURE(status)) {
        env->logger.error("Error creating number formatter in parse_float(): " +
                              std::to_string(static_cast<int>(status)),
                          {});
        if (format) {
            delete format;
            format = nullptr;
        }
    }
    return format;
}

namespace {

// The C library's conversion in the "C" locale ("." as decimal point), of the whole text.
std::optional<double> _c_locale_double(const char *text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char *end = nullptr;
    const double value = strtod_l(text, &end, c_locale);
    if (end == text || *end != '\0') return std::nullopt;
    return value;
}

} // namespace

double parse_float(const Logger *const *logger_slot, icu::NumberFormat *formatter, const char *text) {
    if (is_null_or_empty(text)) return DOUBLE_NULL;
    const Logger *logger = logger_slot ? *logger_slot : nullptr;
    auto failed = [logger] {
        if (logger) logger->error("Parse error in parse_float()", {});
        return DOUBLE_UNKNOWN;
    };
    const icu::UnicodeString unicode = to_unicode(text);
    bool whole = false;
    icu::Formattable result;
    if (formatter) {
        icu::ParsePosition position(0);
        formatter->parse(unicode, result, position);
        whole = position.getErrorIndex() < 0 && position.getIndex() == unicode.length();
    }
    if (!whole) {
        const auto value = _c_locale_double(text);
        return value ? *value : failed();
    }
    UErrorCode status = U_ZERO_ERROR;
    const double value = result.getDouble(status);
    return U_FAILURE(status) ? failed() : value;
}

namespace {

std::mutex &_regex_mutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

icu::RegexMatcher *regex_compile(const Logger *logger, const char *pattern, std::int8_t case_insensitive,
                                 std::int8_t legacy_syntax) {
    if (pattern == nullptr) return nullptr;
    std::string source;
    for (const char *p = pattern; *p; ++p) {
        if (legacy_syntax) {
            switch (*p) {
            case '(':
            case ')':
            case '+':
            case '?':
            case '{':
            case '|':
            case '}': source += '\\'; break;
            default: break;
            }
        }
        source += *p;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher *matcher = nullptr;
    {
        std::lock_guard lock(_regex_mutex());
        matcher = new icu::RegexMatcher(to_unicode(source), case_insensitive == 1 ? UREGEX_CASE_INSENSITIVE : 0,
                                        status);
    }
    if (U_SUCCESS(status)) matcher->setTimeLimit(REGEX_TIME_LIMIT, status);
    if (U_FAILURE(status)) {
        delete matcher;
        // The invalid pattern makes every match unknown; say why once, where it is compiled.
        if (logger) logger->error("Invalid regular expression " + quote(pattern) + ": " +
                                      u_errorName(status),
                                  {});
        return nullptr;
    }
    return matcher;
}

void regex_free(icu::RegexMatcher *matcher) { delete matcher; }

namespace {

// Finds the first match of the text; nothing when the engine ran out of time (or failed).
std::optional<bool> _find(icu::RegexMatcher &matcher, const icu::UnicodeString &text) {
    matcher.reset(text);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher.find(0, status);
    if (U_FAILURE(status)) return std::nullopt;
    return found;
}

} // namespace

std::int8_t regexp_match(const char *text, icu::RegexMatcher *matcher) {
    if (matcher == nullptr) return BOOLEAN_UNKNOWN;
    const auto found = _find(*matcher, to_unicode(text));
    if (!found) return BOOLEAN_UNKNOWN;
    return *found ? BOOLEAN_TRUE : BOOLEAN_FALSE;
}

const char *regexp_value(StringAllocations *record, const char *text, icu::RegexMatcher *matcher) {
    if (matcher == nullptr) return UNKNOWN_STRING;
    bool timed_out = false;
    const char *value = apply_string_transform(record, text, [&](const icu::UnicodeString &unicode) {
        const auto found = _find(*matcher, unicode);
        if (!found) timed_out = true;
        if (!found || !*found) return icu::UnicodeString();
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString group = matcher->group(0, status);
        return U_FAILURE(status) ? icu::UnicodeString() : group;
    });
    return timed_out ? UNKNOWN_STRING : value;
}

const char *regexp_subst(StringAllocations *record, const char *text, icu::RegexMatcher *matcher,
                         const char *replacement) {
    if (is_null_or_empty(text)) return nullptr;
    if (matcher == nullptr) return listed_copy(record, text);
    bool timed_out = false;
    const char *value = apply_string_transform(record, text, [&](const icu::UnicodeString &unicode) {
        // ICU's replace-all, step by step: its own loop hides a match that ran out of time.
        const icu::UnicodeString with = to_unicode(replacement);
        icu::UnicodeString out;
        matcher->reset(unicode);
        UErrorCode status = U_ZERO_ERROR;
        while (matcher->find(status) && U_SUCCESS(status)) matcher->appendReplacement(out, with, status);
        if (status == U_REGEX_TIME_OUT) timed_out = true;
        matcher->appendTail(out);
        return out;
    });
    return timed_out ? UNKNOWN_STRING : value;
}

const char *datetime_elapsed_text(StringAllocations *record, std::int64_t a, std::int64_t b) {
    const std::int64_t seconds =
        DateTimeValue::seconds_between(DateTimeValue::from_raw(a), DateTimeValue::from_raw(b));
    if (seconds == INTEGER_UNKNOWN) return UNKNOWN_STRING;
    if (seconds == INTEGER_NULL) return nullptr;
    const std::uint64_t magnitude = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%s%02llu:%02llu:%02llu", seconds < 0 ? "-" : "",
                                static_cast<unsigned long long>(magnitude / 3600),
                                static_cast<unsigned long long>(magnitude / 60 % 60),
                                static_cast<unsigned long long>(magnitude % 60));
    return listed_copy(record, std::string_view(buffer, static_cast<std::size_t>(n)));
}

namespace {

std::string _trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// Reads three numbers joined by `separator`. The C library's base-10 conversion reads each; a
// separator missing after the first or second number, or anything after the third, is the
// corresponding message. A number that does not fit an int makes the point invalid (`valid`).
bool _read_three(const std::string &text, char separator, long (&out)[3], const char *const (&messages)[3],
                 const Logger *logger, bool &valid) {
    const char *p = text.c_str();
    for (int i = 0; i < 3; ++i) {
        char *end = nullptr;
        errno = 0;
        out[i] = std::strtol(p, &end, 10);
        if (errno == ERANGE || out[i] < INT_MIN || out[i] > INT_MAX) valid = false;
        const bool ok = i < 2 ? *end == separator : *end == '\0';
        if (!ok) {
            if (logger) logger->error(messages[i], {});
            return false;
        }
        p = end + 1;
    }
    return true;
}

} // namespace

std::optional<std::int64_t> parse_date_and_time(std::string_view date, std::string_view time, const Logger *logger) {
    std::string date_text = date.empty() ? std::string("2000/01/01") : std::string(date);
    for (char &c : date_text)
        if (c == '/') c = '-';
    const std::string time_text = _trimmed(time);
    static constexpr const char *date_messages[3] = {"Error parsing start year", "Error parsing start month",
                                                     "Error parsing start day"};
    static constexpr const char *time_messages[3] = {"Error parsing end year", "Error parsing end month",
                                                     "Error parsing end day"};
    bool valid = true;
    long ymd[3] = {0, 0, 0};
    if (!_read_three(date_text, '-', ymd, date_messages, logger, valid)) return std::nullopt;
    long hms[3] = {0, 0, 0};
    if (!time_text.empty() && !_read_three(time_text, ':', hms, time_messages, logger, valid)) return std::nullopt;
    // A number beyond an int cannot name a date or time: the date conversion rejects it.
    if (!valid) return std::nullopt;
    std::tm fields{};
    fields.tm_year = static_cast<int>(ymd[0]) - 1900;
    fields.tm_mon = static_cast<int>(ymd[1]) - 1;
    fields.tm_mday = static_cast<int>(ymd[2]);
    fields.tm_hour = static_cast<int>(hms[0]);
    fields.tm_min = static_cast<int>(hms[1]);
    fields.tm_sec = static_cast<int>(hms[2]);
    try {
        const boost::posix_time::ptime point = boost::posix_time::ptime_from_tm(fields);
        static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
        return (point - epoch).total_microseconds();
    } catch (const std::out_of_range &) {
        return std::nullopt;
    }
}

const char *elapsed_time(const Env *env, RowIndex, std::int32_t, StringAllocations *record, const char *date1,
                         const char *time1, const char *date2, const char *time2) {
    if (is_null_or_empty(time1) || is_null_or_empty(time2)) return nullptr;
    if (is_null_or_empty(date1) != is_null_or_empty(date2)) return nullptr;
    try {
        const Logger *logger = env ? &env->logger : nullptr;
        const auto first = parse_date_and_time(text_view(date1), text_view(time1), logger);
        if (!first) return UNKNOWN_STRING;
        const auto second = parse_date_and_time(text_view(date2), text_view(time2), logger);
        if (!second) return UNKNOWN_STRING;
        const std::int64_t difference = *second - *first;
        const std::int64_t t = difference < 0 ? -difference : difference;
        const std::int64_t h = t / 3600000000LL;
        const std::int64_t m = t / 60000000LL - 60 * h;
        const std::int64_t s = t / 1000000LL - 60 * (t / 60000000LL);
        std::string text = hms_text(h, m, s);
        if (h < 10) text.insert(text.begin(), '0');
        if (difference < 0) text.insert(text.begin(), '-');
        return listed_copy(record, text);
    } catch (...) {
        return UNKNOWN_STRING;
    }
}

} // namespace Vantrel::ExpressionSemantics
