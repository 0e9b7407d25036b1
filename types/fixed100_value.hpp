// An exact decimal number held as a 64-bit count of hundredths, with in-band sentinels.
#pragma once

#include "types/default_texts.hpp"

#include <cstdint>
#include <limits>
#include <string>

namespace Vantrel {

class Fixed100Value {
public:
    using raw_t = std::int64_t;
    static constexpr raw_t null_raw = std::numeric_limits<raw_t>::min() + 1;
    static constexpr raw_t unknown_raw = std::numeric_limits<raw_t>::min();
    static constexpr raw_t min_value = std::numeric_limits<raw_t>::min() + 2;
    static constexpr raw_t max_value = std::numeric_limits<raw_t>::max();

    constexpr Fixed100Value() noexcept = default;

    static constexpr Fixed100Value from_raw(raw_t raw) noexcept { return Fixed100Value(raw); }
    static constexpr Fixed100Value null() noexcept { return Fixed100Value(null_raw); }
    static constexpr Fixed100Value unknown() noexcept { return Fixed100Value(unknown_raw); }
    // Refuses the two sentinel words with InternalError "fixed100 value out of range".
    static Fixed100Value from_hundredths(std::int64_t hundredths) {
        if (hundredths < min_value) [[unlikely]]
            _raise_value_error("fixed100 value out of range");
        return Fixed100Value(hundredths);
    }

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw == unknown_raw; }

    std::int64_t hundredths() const {
        if (_raw < min_value) [[unlikely]]
            _raise_value_error(_raw == null_raw ? "null fixed100 value" : "unknown fixed100 value");
        return _raw;
    }

    // The number as a double: hundredths / 100.0; null becomes minus infinity and unknown the
    // quiet NaN, the null and unknown of DoubleValue.
    double to_double() const noexcept {
        if (_raw == null_raw) return -std::numeric_limits<double>::infinity();
        if (_raw == unknown_raw) return std::numeric_limits<double>::quiet_NaN();
        return static_cast<double>(_raw) / 100.0;
    }

    // The plain text of the hundredths (123.45, 123.4, 123, 0.05); null "", unknown "<unknown>".
    std::string to_string() const;

    friend constexpr bool operator==(Fixed100Value, Fixed100Value) noexcept = default;

private:
    constexpr explicit Fixed100Value(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

} // namespace Vantrel
