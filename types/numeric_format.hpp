// Number formats of up to five sections (positive; negative; zero; null text; unknown text),
// optionally led by range sections such as [<0] or [>=1000] that choose a section by value.
// Write-only: numbers are never read back through them.
#pragma once

#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"
#include "types/numeric_format_base.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel {

// The parsed, immutable form of one format string for one locale.
class NumericFormatData {
public:
    // Range operators: the first character, and the second when it is "=".
    enum class RangeOperator : std::uint8_t { LESS, GREATER, LESS_EQUAL, GREATER_EQUAL, EQUAL };

    struct Range {
        std::string condition;    // the text between the brackets
        RangeOperator op;
        double bound;             // the number after the operator
        // The bound text is not a number ("[<]", "[<-]"): the format is accepted, and every
        // write that reaches this condition fails as the conversion of the bound fails.
        enum class Bound : std::uint8_t { NUMBER, INVALID, OUT_OF_RANGE } bound_state;
        std::size_t pattern;      // index into patterns (the first section of this condition)
    };

    // Parses the format for the locale (the empty name is ICU's default locale).
    NumericFormatData(const std::string &locale, const std::string &format);
    // The duration kind of a locale: every value is written as hours:minutes:seconds.
    static NumericFormatData duration_kind(const std::string &locale);

    std::optional<NumericFormatBase> positive, negative, zero;
    std::optional<std::string> null_text, unknown_text;
    std::vector<Range> ranges; // in format order
    std::vector<NumericFormatBase> patterns;
    std::string locale;
    bool duration = false;

private:
    NumericFormatData() = default;
};

// A cheap handle on shared format data, taken from the calling thread's cache.
class NumericFormat {
public:
    NumericFormat(const std::string &locale, const std::string &format);
    // A null format counts as the empty format.
    NumericFormat(const std::string &locale, const char *format);
    static NumericFormat duration(const std::string &locale);

    std::string format(IntegerValue value) const;
    std::string format(Fixed100Value value) const;
    std::string format(DoubleValue value) const;

    const NumericFormatData &data() const { return *_data; }
    const std::shared_ptr<const NumericFormatData> &shared_data() const { return _data; }

private:
    explicit NumericFormat(std::shared_ptr<const NumericFormatData> data) : _data(std::move(data)) {}
    std::shared_ptr<const NumericFormatData> _data;
};

std::string format_integer(const NumericFormatData &data, IntegerValue value);
std::string format_fixed100(const NumericFormatData &data, Fixed100Value value);
std::string format_double(const NumericFormatData &data, DoubleValue value);

// The count grouped by thousands ("#,0") in the default locale; the integer sentinels raise
// "integer value out of range".
std::string format_count(std::int64_t count);
// "1 row", "2 rows", "3 entries": the count, a space and the singular for 1, else the plural
// (the singular and "s" when the plural is empty).
std::string pluralize(std::int64_t count, const std::string &singular, const std::string &plural = "");
// Three decimals, grouped ("#,##0.000") in the default locale; NaN and infinities raise
// "double value out of range".
std::string format_three_decimals(double value);

} // namespace Vantrel
