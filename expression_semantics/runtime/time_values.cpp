#include "expression_semantics/runtime/time_values.hpp"

#include "expression_semantics/runtime/parsing_functions.hpp"

#include <charconv>
#include <optional>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

namespace {

// An optional sign, then one or more digits and nothing else, within 32 bits.
std::optional<std::int32_t> _part(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::int64_t timevalue_parse(const char *text) {
    const std::string_view whole = text_view(text);
    const std::size_t first = whole.find(':');
    if (first == std::string_view::npos) return INTEGER_UNKNOWN;
    const std::size_t second = whole.find(':', first + 1);
    if (second == std::string_view::npos || whole.find(':', second + 1) != std::string_view::npos)
        return INTEGER_UNKNOWN;
    const std::string_view hour_text = whole.substr(0, first);
    const auto h = _part(hour_text);
    const auto m = _part(whole.substr(first + 1, second - first - 1));
    const auto s = _part(whole.substr(second + 1));
    if (!h || !m || !s || *m >= 60 || *s >= 60) return INTEGER_UNKNOWN;
    const std::int64_t hours = *h, minutes = *m, seconds = *s;
    // The hours' sign governs the whole value; "-0" keeps it although the number is zero.
    const bool negative = hours < 0 || hour_text.front() == '-';
    const std::int64_t magnitude_hours = hours < 0 ? -hours : hours;
    if (negative) return -(magnitude_hours * 3600) - minutes * 60 - seconds;
    return hours * 3600 + minutes * 60 + seconds;
}

const char *timevalue_format(const void *, StringAllocations *record, std::int64_t seconds, const char *format) {
    if (seconds == INTEGER_NULL) return nullptr;
    if (seconds == INTEGER_UNKNOWN || is_unknown_string(format)) return UNKNOWN_STRING;
    const std::string_view pattern = is_null_or_empty(format) ? std::string_view("HH:MM:SS") : std::string_view(format);
    // Neither sentinel remains, so the magnitude fits.
    const std::int64_t a = seconds < 0 ? -seconds : seconds;
    std::int64_t hours = a / 3600, minutes = a % 3600 / 60, rest = a % 60;
    if (seconds < 0) {
        if (hours != 0) hours = -hours;
        else if (minutes != 0) minutes = -minutes;
        else rest = -rest;
    }
    return listed_copy(record, format_hms(hours, minutes, rest, pattern));
}

} // namespace Vantrel::ExpressionSemantics
