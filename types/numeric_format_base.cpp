#include "types/numeric_format_base.hpp"

#include "common/vantrel_error.hpp"
#include "types/numeric_format.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Vantrel {

namespace {

std::string to_utf8(const icu::UnicodeString &text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString from_utf8(const std::string &text) { return icu::UnicodeString::fromUTF8(text); }

bool is_quote(char c) { return c == '"' || c == '\''; }

// For each position, whether the character there is preceded by an odd number of backslashes:
// one pass, so that a scan asking at every position stays linear however long the runs are.
std::vector<bool> escaped_positions(const std::string &s) {
    std::vector<bool> escaped(s.size());
    bool odd = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        escaped[i] = odd;
        odd = s[i] == '\\' && !odd;
    }
    return escaped;
}

[[noreturn]] void format_error(const std::string &what, const std::string &format) {
    throw VantrelError(what + format);
}

// Digit counts go into ICU's int32 setters.
std::int32_t to_int32(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::overflow_error("numeric overflow in digit count");
    return static_cast<std::int32_t>(n);
}

} // namespace

icu::DecimalFormat make_decimal_format(const std::string &locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icu_locale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::NumberFormat> created(icu::NumberFormat::createInstance(icu_locale, UNUM_DECIMAL, status));
    auto *decimal = dynamic_cast<icu::DecimalFormat *>(created.get());
    if (U_FAILURE(status) || !decimal)
        throw InternalError("Failed to correctly instantiate an icu decimal formatter for locale " + locale);
    return *decimal;
}

NumericFormatBase::NumericFormatBase(const std::string &format, const std::string &locale)
    : _default_text(format.empty()), _decimal(make_decimal_format(locale)) {
    if (_default_text) return;

    // A narrow no-break space between groups becomes the ordinary no-break space.
    const icu::DecimalFormatSymbols *symbols = _decimal.getDecimalFormatSymbols();
    if (symbols && symbols->getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol) ==
                       icu::UnicodeString(static_cast<UChar>(0x202F))) {
        icu::DecimalFormatSymbols copy(*symbols);
        copy.setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, icu::UnicodeString(static_cast<UChar>(0xA0)));
        _decimal.setDecimalFormatSymbols(copy);
    }

    // Suffix: from the end back to the last digit placeholder. It is collected back to front and
    // turned round once at the end, so the scan stays linear.
    const std::vector<bool> escaped = escaped_positions(format);
    std::string suffix;
    bool percent = false;
    std::size_t end = format.size(); // the numeric part ends before this position
    bool found_placeholder = false;
    std::size_t i = format.size();
    while (i > 0) {
        const std::size_t pos = i - 1;
        const char c = format[pos];
        if (escaped[pos]) {
            suffix.push_back(c);
            i = pos - 1; // the escaping backslash is dropped
            continue;
        }
        if (is_quote(c)) {
            std::size_t open = pos;
            bool closed = false;
            while (open > 0) {
                --open;
                if (format[open] == c && !escaped[open]) {
                    closed = true;
                    break;
                }
            }
            if (!closed) format_error("Unclosed quote in format string ", format);
            // The quoted characters, last first.
            suffix.append(format.rbegin() + static_cast<std::ptrdiff_t>(format.size() - pos),
                          format.rbegin() + static_cast<std::ptrdiff_t>(format.size() - open - 1));
            i = open;
            continue;
        }
        if (c == '#' || c == '.' || c == '0') {
            end = pos + 1;
            found_placeholder = true;
            break;
        }
        if (c == '%') percent = true;
        if (c == ',') {
            ++_thousands_scaling;
        } else {
            suffix.push_back(c);
        }
        i = pos;
    }
    std::reverse(suffix.begin(), suffix.end());
    if (!found_placeholder) {
        _literal_only = true;
        _literal = suffix;
        return;
    }

    // Prefix: from the start up to the first placeholder or grouping comma.
    std::string prefix;
    std::size_t start = 0;
    while (start < end) {
        const char c = format[start];
        if (c == '#' || c == ',' || c == '.' || c == '0') break;
        if (c == '\\') {
            if (start + 1 >= format.size()) format_error("Incomplete escape at the end of format string ", format);
            prefix.push_back(format[start + 1]);
            start += 2;
            continue;
        }
        if (is_quote(c)) {
            std::size_t j = start + 1;
            bool closed = false;
            while (j < format.size()) {
                if (format[j] == '\\' && j + 1 < format.size()) {
                    prefix.push_back(format[j + 1]);
                    j += 2;
                    continue;
                }
                if (format[j] == c) {
                    closed = true;
                    break;
                }
                prefix.push_back(format[j]);
                ++j;
            }
            if (!closed) format_error("Unclosed quote in format string ", format);
            start = j + 1;
            continue;
        }
        prefix.push_back(c);
        ++start;
    }
    // A quoted prefix that runs into the suffix leaves the quotes unpaired.
    if (start > end) format_error("Unclosed quote in format string ", format);
    const std::string numeric = format.substr(start, end - start);

    const icu::UnicodeString icu_prefix = from_utf8(prefix), icu_suffix = from_utf8(suffix);
    _decimal.setPositivePrefix(icu_prefix);
    _decimal.setPositiveSuffix(icu_suffix);
    _decimal.setNegativePrefix(icu::UnicodeString(u"-") + icu_prefix);
    _decimal.setNegativeSuffix(icu_suffix);
    if (percent) _decimal.setMultiplier(100);
    _decimal.setRoundingMode(icu::DecimalFormat::kRoundHalfUp);

    // Only placeholders, grouping commas, one point and one exponent in the numeric part.
    bool seen_point = false, seen_exponent = false;
    for (std::size_t k = 0; k < numeric.size(); ++k) {
        const char c = numeric[k];
        if (c == '#' || c == ',' || c == '0') continue;
        if (c == '.') {
            if (seen_point) format_error("Multiple decimal points in format string ", format);
            seen_point = true;
        } else if (c == 'E') {
            if (seen_exponent) format_error("Multiple exponent indicators in format string ", format);
            seen_exponent = true;
            if (k + 1 < numeric.size() && numeric[k + 1] == '+') ++k;
        } else {
            format_error("Unexpected character " + std::string(1, c) + " intermingled in numeric part of format string ",
                         format);
        }
    }

    // Mantissa and exponent. An exponent is honoured in the integer part as well (0E0).
    std::string mantissa = numeric;
    bool scientific = false;
    const std::size_t e = numeric.find('E');
    if (e != std::string::npos) {
        std::string exponent = numeric.substr(e + 1);
        mantissa = numeric.substr(0, e);
        if (!exponent.empty() && exponent[0] == '+') {
            _decimal.setExponentSignAlwaysShown(true);
            exponent.erase(0, 1);
        }
        if (exponent.empty()) format_error("Missing exponent digits in format string ", format);
        const std::size_t last_zero = exponent.rfind('0');
        scientific = true;
        _decimal.setScientificNotation(true);
        _decimal.setMinimumExponentDigits(static_cast<int8_t>(
            last_zero == std::string::npos ? 1 : std::min<std::size_t>(last_zero + 1, 127)));
    }
    const std::size_t point = mantissa.find('.');
    const std::string integer_part = mantissa.substr(0, point);
    const std::string fraction_part = point == std::string::npos ? std::string() : mantissa.substr(point + 1);

    const std::size_t last_zero = fraction_part.rfind('0');
    const std::size_t last_hash = fraction_part.rfind('#');
    const std::int32_t min_fraction = last_zero == std::string::npos ? 0 : to_int32(last_zero + 1);
    const std::int32_t max_fraction =
        std::max(min_fraction, last_hash == std::string::npos ? 0 : to_int32(last_hash + 1));
    _decimal.setMinimumFractionDigits(min_fraction);
    _decimal.setMaximumFractionDigits(max_fraction);

    if (numeric.find(',') == std::string::npos) {
        _decimal.setGroupingUsed(false);
    } else {
        _decimal.setGroupingUsed(true);
        // A locale without grouping sizes (such as the POSIX locale) still groups a format
        // that asks for it, by thousands.
        if (_decimal.getGroupingSize() <= 0) _decimal.setGroupingSize(3);
    }

    std::size_t hashes = 0, zeros = 0;
    for (char c : integer_part) {
        if (c == '#') {
            if (zeros) format_error("Unexpected # after 0 in predecimal part of format string ", format);
            ++hashes;
        } else if (c == '0') {
            ++zeros;
        }
    }
    std::int32_t min_integer = to_int32(zeros);
    if (scientific) {
        min_integer = std::max(min_integer, 1);
        const std::int32_t max_integer = std::max(min_integer, to_int32(zeros + hashes));
        _decimal.setMinimumIntegerDigits(min_integer);
        _decimal.setMaximumIntegerDigits(max_integer);
        _decimal.setMinimumSignificantDigits(min_integer + min_fraction);
        _decimal.setMaximumSignificantDigits(min_integer + max_fraction);
        _exponent_grouping = max_integer != min_integer;
    } else {
        _decimal.setMinimumIntegerDigits(min_integer);
    }
}

std::string NumericFormatBase::_format_icu(double value) const {
    icu::UnicodeString out;
    if (_exponent_grouping && value != 0 && std::isfinite(value)) {
        // Keep the count of fraction digits while the exponent moves in steps of g.
        const int e = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        const int m = _decimal.getMinimumIntegerDigits();
        const int g = _decimal.getMaximumIntegerDigits() - m + 1;
        if (std::abs(e) >= m) {
            int s = e >= 0 ? e - m + 1 : g - std::abs((e - m + 1) % g);
            s %= g;
            icu::DecimalFormat copy(_decimal);
            copy.setMinimumSignificantDigits(_decimal.getMinimumSignificantDigits() + s);
            copy.setMaximumSignificantDigits(_decimal.getMaximumSignificantDigits() + s);
            copy.format(value, out);
            return to_utf8(out);
        }
    }
    _decimal.format(value, out);
    return to_utf8(out);
}

std::string NumericFormatBase::_format_scaled(double value) const {
    if (_thousands_scaling > 0) value /= std::pow(1000.0, _thousands_scaling);
    return _format_icu(value);
}

std::string NumericFormatBase::format_integer(std::int64_t value) const {
    if (_default_text) {
        char buffer[24];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
    if (_literal_only) return _literal;
    if (_thousands_scaling > 0 || _exponent_grouping) return _format_scaled(static_cast<double>(value));
    icu::UnicodeString out;
    _decimal.format(static_cast<int64_t>(value), out);
    return to_utf8(out);
}

std::string NumericFormatBase::format_fixed100(std::int64_t hundredths) const {
    if (_default_text) return _fixed100_hundredths_to_string(hundredths);
    if (_literal_only) return _literal;
    return _format_scaled(static_cast<double>(hundredths) / 100.0);
}

std::string NumericFormatBase::format_double(double value) const {
    if (_default_text) return default_double_text(value);
    if (_literal_only) return _literal;
    return _format_scaled(value);
}

std::string _fixed100_hundredths_to_string(std::int64_t hundredths) {
    std::string out;
    // The magnitude of every non-sentinel value fits: the lowest value is INT64_MIN + 2.
    std::uint64_t h = static_cast<std::uint64_t>(hundredths);
    if (hundredths < 0) {
        out.push_back('-');
        h = ~h + 1;
    }
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, h).ptr;
    const std::size_t n = static_cast<std::size_t>(end - digits);
    if (n >= 3) {
        out.append(digits, n - 2);
        const char d1 = digits[n - 2], d2 = digits[n - 1];
        if (d1 != '0' || d2 != '0') {
            out.push_back('.');
            out.push_back(d1);
            if (d2 != '0') out.push_back(d2);
        }
    } else if (n == 2) {
        out += "0.";
        out.push_back(digits[0]);
        if (digits[1] != '0') out.push_back(digits[1]);
    } else if (digits[0] == '0') {
        out = "0";
    } else {
        out += "0.0";
        out.push_back(digits[0]);
    }
    return out;
}

std::string default_double_text(double value) {
    // Room for the 309 integer digits of the largest double, the point and seven decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 7);
    std::size_t n = static_cast<std::size_t>(result.ptr - buffer);
    if (std::string_view(buffer, n).find('.') != std::string_view::npos) {
        while (n > 0 && buffer[n - 1] == '0') --n;
        if (n > 0 && buffer[n - 1] == '.') --n;
    }
    std::string out(buffer, n);
    if (out == "-0") out = "0";
    return out;
}

std::string duration_text(std::int64_t seconds, const std::string &locale) {
    const NumericFormat two_digits(locale, "00");
    std::string out;
    std::uint64_t s = static_cast<std::uint64_t>(seconds);
    if (seconds < 0) {
        out.push_back('-');
        s = ~s + 1;
    }
    const auto part = [&](std::uint64_t n) {
        return two_digits.format(IntegerValue::from_value(static_cast<std::int64_t>(n)));
    };
    out += part(s / 3600);
    out += ':';
    out += part(s / 60 % 60);
    out += ':';
    out += part(s % 60);
    return out;
}

std::string duration_text(double seconds, const std::string &locale) {
    const NumericFormat two_digits(locale, "00");
    const NumericFormat fraction(locale, "00.#######");
    std::string out;
    if (seconds < 0) {
        out.push_back('-');
        seconds = -seconds;
    }
    double hours, minutes;
    if (seconds < 9.0e15) {
        const auto whole = static_cast<std::int64_t>(seconds);
        hours = static_cast<double>(whole / 3600);
        minutes = static_cast<double>(whole / 60 % 60);
    } else {
        // Beyond the exact integers of a double there are no fractional seconds to keep.
        hours = std::floor(seconds / 3600);
        minutes = std::fmod(std::floor(seconds / 60), 60);
    }
    const double rest = seconds - hours * 3600 - minutes * 60;
    out += two_digits.format(DoubleValue::from_raw(hours));
    out += ':';
    out += two_digits.format(DoubleValue::from_raw(minutes));
    out += ':';
    out += fraction.format(DoubleValue::from_raw(rest));
    return out;
}

} // namespace Vantrel
