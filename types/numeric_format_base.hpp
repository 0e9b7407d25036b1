// One section of a user number format ("#,##0.00", "0.0%", "0.00E+00", "#,##0.0,, M") made
// into a configured decimal formatter, and the plain texts of numbers written without a format.
#pragma once

#include <unicode/decimfmt.h>

#include <cstdint>
#include <string>

namespace Vantrel {

// A decimal formatter of the locale's plain decimal style (the empty name is ICU's default
// locale). InternalError when ICU gives none.
icu::DecimalFormat make_decimal_format(const std::string &locale);

class NumericFormatBase {
public:
    // Builds the formatter of one section; a malformed section raises VantrelError
    // ("Unclosed quote in format string <format>" and the like).
    NumericFormatBase(const std::string &format, const std::string &locale);

    std::string format_integer(std::int64_t value) const;
    std::string format_fixed100(std::int64_t hundredths) const;
    std::string format_double(double value) const;

    bool default_text() const { return _default_text; }
    bool literal_only() const { return _literal_only; }
    const std::string &literal() const { return _literal; }
    std::int32_t thousands_scaling() const { return _thousands_scaling; }
    bool exponent_grouping() const { return _exponent_grouping; }
    const icu::DecimalFormat &decimal() const { return _decimal; }

private:
    std::string _format_scaled(double value) const;
    std::string _format_icu(double value) const;

    bool _default_text = false;
    bool _literal_only = false;
    std::string _literal;
    icu::DecimalFormat _decimal;
    std::int32_t _thousands_scaling = 0;
    bool _exponent_grouping = false;
};

// Hundredths as a plain decimal: 12345 -> "123.45", 12340 -> "123.4", 12300 -> "123",
// 5 -> "0.05", -5 -> "-0.05", 0 -> "0". The sentinel words are not values and are not passed.
std::string _fixed100_hundredths_to_string(std::int64_t hundredths);

// Fixed notation with seven decimals, trailing zeros (and a bare point) removed, "-0" -> "0":
// 1.5 -> "1.5", 2 -> "2", 0.12345678 -> "0.1234568", -0.00000001 -> "0".
std::string default_double_text(double value);

// Seconds as hours:minutes:seconds, each at least two digits ("01:02:05", "123:04:05",
// "-00:00:59"); a fractional count keeps up to seven decimals of its seconds ("01:02:03.5").
std::string duration_text(std::int64_t seconds, const std::string &locale);
std::string duration_text(double seconds, const std::string &locale);

} // namespace Vantrel
