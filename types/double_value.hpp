// An IEEE double value; minus infinity is null and any NaN is unknown.
#pragma once

#include "types/default_texts.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Vantrel {

class DoubleValue {
public:
    using raw_t = double;
    static constexpr raw_t null_raw = -std::numeric_limits<double>::infinity();
    // The NaN the system produces (bits 0x7FF8000000000000); every NaN reads as unknown.
    static constexpr raw_t unknown_raw = std::numeric_limits<double>::quiet_NaN();

    constexpr DoubleValue() noexcept = default;

    static constexpr DoubleValue from_raw(raw_t raw) noexcept { return DoubleValue(raw); }
    static constexpr DoubleValue null() noexcept { return DoubleValue(null_raw); }
    static constexpr DoubleValue unknown() noexcept { return DoubleValue(unknown_raw); }
    // Every finite double; NaN and both infinities raise InternalError "double value out of range".
    static DoubleValue from_value(double value) {
        if (!std::isfinite(value)) [[unlikely]]
            _raise_value_error("double value out of range");
        return DoubleValue(value);
    }

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw != _raw; }

    double value() const {
        if (_raw == null_raw) [[unlikely]]
            _raise_value_error("null double value");
        if (_raw != _raw) [[unlikely]]
            _raise_value_error("unknown double value");
        return _raw;
    }

    // Seven decimals with trailing zeros trimmed ("1.5", "2", "0.1234568"); null "",
    // unknown "<unknown>".
    std::string to_string() const;

    // Same raw word, bit for bit (so two NaNs of the same payload are the same value).
    friend bool operator==(DoubleValue a, DoubleValue b) noexcept {
        return std::bit_cast<std::uint64_t>(a._raw) == std::bit_cast<std::uint64_t>(b._raw);
    }

private:
    constexpr explicit DoubleValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

// The shortest fixed-notation text that reads back as the same double, with at least three
// decimals so that the tag and expression languages read it back as a double rather than an
// integer or a fixed100 number: 2.0 is "2.000", 1e20 is "100000000000000000000.000".
// The value must be finite.
std::string round_trip_double_text(double value);

} // namespace Vantrel
