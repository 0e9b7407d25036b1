#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"
#include "types/datetime_parser.hpp"

#include <charconv>
#include <map>
#include <stdexcept>

namespace Vantrel {

namespace {

using RangeOperator = NumericFormatData::RangeOperator;

// Matches the whole condition against (<|>|<=|>=|=)-?\d*\.?\d* and reads its parts.
bool parse_condition(const std::string &text, NumericFormatData::Range &range) {
    std::size_t i = 0;
    if (text.empty()) return false;
    if (text[0] == '<' || text[0] == '>') {
        const bool less = text[0] == '<';
        i = 1;
        if (i < text.size() && text[i] == '=') {
            ++i;
            range.op = less ? RangeOperator::LESS_EQUAL : RangeOperator::GREATER_EQUAL;
        } else {
            range.op = less ? RangeOperator::LESS : RangeOperator::GREATER;
        }
    } else if (text[0] == '=') {
        i = 1;
        range.op = RangeOperator::EQUAL;
    } else {
        return false;
    }
    const std::size_t number_start = i;
    if (i < text.size() && text[i] == '-') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i < text.size() && text[i] == '.') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i != text.size()) return false;

    // The bound as the standard string-to-double conversion reads it, independent of the
    // C locale's decimal point.
    const char *first = text.data() + number_start, *last = text.data() + text.size();
    double bound = 0;
    const auto result = std::from_chars(first, last, bound);
    if (result.ec == std::errc::invalid_argument || first == last) {
        range.bound_state = NumericFormatData::Range::Bound::INVALID;
    } else if (result.ec == std::errc::result_out_of_range) {
        range.bound_state = NumericFormatData::Range::Bound::OUT_OF_RANGE;
    } else {
        range.bound_state = NumericFormatData::Range::Bound::NUMBER;
        range.bound = bound;
    }
    return true;
}

double bound_of(const NumericFormatData::Range &range) {
    switch (range.bound_state) {
    case NumericFormatData::Range::Bound::INVALID: throw std::invalid_argument("invalid stod argument");
    case NumericFormatData::Range::Bound::OUT_OF_RANGE: throw std::out_of_range("stod argument out of range");
    case NumericFormatData::Range::Bound::NUMBER: break;
    }
    return range.bound;
}

bool matches(const NumericFormatData::Range &range, double v, double t) {
    switch (range.op) {
    case RangeOperator::LESS: return v < t;
    case RangeOperator::GREATER: return v > t;
    case RangeOperator::LESS_EQUAL: return v < t || v == t;
    case RangeOperator::GREATER_EQUAL: return v > t || v == t;
    case RangeOperator::EQUAL: return v == t;
    }
    return false;
}

// Whether a matched range section writes the value negated: the operator does not start
// with ">" and the bound is not positive.
bool negates(const NumericFormatData::Range &range, double t) {
    return range.op != RangeOperator::GREATER && range.op != RangeOperator::GREATER_EQUAL && t <= 0;
}

const std::string &sentinel_text(const std::optional<std::string> &text, bool unknown) {
    static const std::string null_default(DEFAULT_NULL_TEXT), unknown_default(DEFAULT_UNKNOWN_TEXT);
    if (text) return *text;
    return unknown ? unknown_default : null_default;
}

std::string fix_negative_zero(std::string text) {
    if (text == "-0.0") text = "0.0";
    return text;
}

// The per-thread caches: locale -> format -> data, and locale -> duration data.
using FormatMap = std::map<std::string, std::map<std::string, std::shared_ptr<const NumericFormatData>>>;
using DurationMap = std::map<std::string, std::shared_ptr<const NumericFormatData>>;

std::shared_ptr<const NumericFormatData> build_format(const std::string &locale, const std::string &format) {
    return std::make_shared<const NumericFormatData>(locale, format);
}
std::shared_ptr<const NumericFormatData> build_duration(const std::string &locale) {
    return std::make_shared<const NumericFormatData>(NumericFormatData::duration_kind(locale));
}

// The two factories that fill a cache miss; fixed before any request runs.
using FormatFactory = std::shared_ptr<const NumericFormatData> (*)(const std::string &, const std::string &);
using DurationFactory = std::shared_ptr<const NumericFormatData> (*)(const std::string &);
constexpr FormatFactory format_factory = &build_format;
constexpr DurationFactory duration_factory = &build_duration;

const std::shared_ptr<const NumericFormatData> &cached_format(const std::string &locale, const std::string &format) {
    thread_local FormatMap formats;
    auto &inner = formats[locale];
    auto found = inner.find(format);
    if (found != inner.end()) return found->second;
    auto data = format_factory(locale, format); // an error stores nothing
    return inner.emplace(format, std::move(data)).first->second;
}

} // namespace

NumericFormatData::NumericFormatData(const std::string &locale_name, const std::string &format)
    : locale(locale_name) {
    const std::vector<std::string> sections = split_format_sections(format);
    std::size_t next = 0;
    std::map<std::string, std::size_t> first_pattern;
    while (next < sections.size() && !sections[next].empty() && sections[next][0] == '[') {
        const std::string &section = sections[next];
        const std::size_t close = section.find(']');
        if (close == std::string::npos) throw VantrelError("Unclosed range specifier in format string " + format);
        Range range{section.substr(1, close - 1), RangeOperator::EQUAL, 0, Range::Bound::NUMBER, 0};
        if (!parse_condition(range.condition, range))
            throw VantrelError("Malformed range specifier in format string " + format);
        auto [it, inserted] = first_pattern.emplace(range.condition, patterns.size());
        if (inserted) {
            patterns.emplace_back(section.substr(close + 1), locale);
        } else {
            // The first section of a condition keeps it; a later one is still checked.
            NumericFormatBase(section.substr(close + 1), locale);
        }
        range.pattern = it->second;
        ranges.push_back(std::move(range));
        ++next;
    }
    positive.emplace(next < sections.size() ? sections[next] : std::string(), locale);
    const std::size_t ordinary = sections.size() - next;
    if (ordinary > 5) throw VantrelError("Too many semicolons in format string " + format);
    const auto section = [&](std::size_t k) -> const std::string * {
        return ordinary > k && !sections[next + k].empty() ? &sections[next + k] : nullptr;
    };
    if (const std::string *s = section(1)) negative.emplace(*s, locale);
    if (const std::string *s = section(2)) zero.emplace(*s, locale);
    if (const std::string *s = section(3)) null_text = *s;
    if (const std::string *s = section(4)) unknown_text = *s;
}

NumericFormatData NumericFormatData::duration_kind(const std::string &locale_name) {
    NumericFormatData data;
    data.locale = locale_name;
    data.duration = true;
    return data;
}

NumericFormat::NumericFormat(const std::string &locale, const std::string &format)
    : _data(cached_format(locale, format)) {}

NumericFormat::NumericFormat(const std::string &locale, const char *format)
    : _data(cached_format(locale, format ? std::string(format) : std::string())) {}

NumericFormat NumericFormat::duration(const std::string &locale) {
    thread_local DurationMap durations;
    auto found = durations.find(locale);
    if (found == durations.end()) found = durations.emplace(locale, duration_factory(locale)).first;
    return NumericFormat(found->second);
}

std::string NumericFormat::format(IntegerValue value) const { return format_integer(*_data, value); }
std::string NumericFormat::format(Fixed100Value value) const { return format_fixed100(*_data, value); }
std::string NumericFormat::format(DoubleValue value) const { return format_double(*_data, value); }

std::string format_integer(const NumericFormatData &data, IntegerValue value) {
    if (value.is_null()) return sentinel_text(data.null_text, false);
    if (value.is_unknown()) return sentinel_text(data.unknown_text, true);
    const std::int64_t v = value.raw();
    if (data.duration) return duration_text(v, data.locale);
    for (const auto &range : data.ranges) {
        const double t = bound_of(range);
        if (matches(range, static_cast<double>(v), t))
            return data.patterns[range.pattern].format_integer(negates(range, t) ? -v : v);
    }
    if (v < 0) {
        if (data.negative) return fix_negative_zero(data.negative->format_integer(-v));
        return fix_negative_zero(data.positive->format_integer(v));
    }
    if (v == 0 && data.zero) return data.zero->format_integer(0);
    return data.positive->format_integer(v);
}

std::string format_fixed100(const NumericFormatData &data, Fixed100Value value) {
    if (value.is_null()) return sentinel_text(data.null_text, false);
    if (value.is_unknown()) return sentinel_text(data.unknown_text, true);
    const std::int64_t h = value.raw();
    if (data.duration) return duration_text(static_cast<double>(h) / 100.0, data.locale);
    for (const auto &range : data.ranges) {
        const double t = bound_of(range);
        if (matches(range, static_cast<double>(h), t * 100))
            return data.patterns[range.pattern].format_fixed100(negates(range, t) ? -h : h);
    }
    if (h < 0) {
        if (data.negative) return fix_negative_zero(data.negative->format_fixed100(-h));
        return fix_negative_zero(data.positive->format_fixed100(h));
    }
    if (h == 0 && data.zero) return data.zero->format_fixed100(0);
    return data.positive->format_fixed100(h);
}

std::string format_double(const NumericFormatData &data, DoubleValue value) {
    if (value.is_null()) return sentinel_text(data.null_text, false);
    if (value.is_unknown()) return sentinel_text(data.unknown_text, true);
    const double v = value.raw();
    if (data.duration) return duration_text(v, data.locale);
    for (const auto &range : data.ranges) {
        const double t = bound_of(range);
        if (matches(range, v, t)) return data.patterns[range.pattern].format_double(negates(range, t) ? -v : v);
    }
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    if (v < -epsilon) {
        if (data.negative) return fix_negative_zero(data.negative->format_double(-v));
        return fix_negative_zero(data.positive->format_double(v));
    }
    if (v <= 0) return (data.zero ? *data.zero : *data.positive).format_double(0.0);
    return data.positive->format_double(v);
}

std::string format_count(std::int64_t count) {
    return NumericFormat("", std::string(INTEGER_DISPLAY_FORMAT)).format(IntegerValue::from_value(count));
}

std::string pluralize(std::int64_t count, const std::string &singular, const std::string &plural) {
    std::string out = format_count(count);
    out.push_back(' ');
    if (count == 1)
        out += singular;
    else if (plural.empty())
        out += singular + "s";
    else
        out += plural;
    return out;
}

std::string format_three_decimals(double value) {
    return NumericFormat("", "#,##0.000").format(DoubleValue::from_value(value));
}

} // namespace Vantrel
