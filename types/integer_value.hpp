// A 64-bit integer value with in-band null and unknown sentinels.
#pragma once

#include "types/default_texts.hpp"

#include <cstdint>
#include <limits>
#include <string>

namespace Vantrel {

class IntegerValue {
public:
    using raw_t = std::int64_t;
    // The two lowest raw words; every other word is a value and orders as one.
    static constexpr raw_t null_raw = std::numeric_limits<raw_t>::min() + 1;
    static constexpr raw_t unknown_raw = std::numeric_limits<raw_t>::min();
    static constexpr raw_t min_value = std::numeric_limits<raw_t>::min() + 2;
    static constexpr raw_t max_value = std::numeric_limits<raw_t>::max();

    constexpr IntegerValue() noexcept = default;

    static constexpr IntegerValue from_raw(raw_t raw) noexcept { return IntegerValue(raw); }
    static constexpr IntegerValue null() noexcept { return IntegerValue(null_raw); }
    static constexpr IntegerValue unknown() noexcept { return IntegerValue(unknown_raw); }
    // Refuses the two sentinel words with InternalError "integer value out of range".
    static IntegerValue from_value(std::int64_t value) {
        if (value < min_value) [[unlikely]]
            _raise_value_error("integer value out of range");
        return IntegerValue(value);
    }

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw == unknown_raw; }

    std::int64_t value() const {
        if (_raw < min_value) [[unlikely]]
            _raise_value_error(_raw == null_raw ? "null integer value" : "unknown integer value");
        return _raw;
    }

    // Plain decimal digits, "-" before negatives; null "", unknown "<unknown>".
    std::string to_string() const;

    friend constexpr bool operator==(IntegerValue, IntegerValue) noexcept = default;

private:
    constexpr explicit IntegerValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

} // namespace Vantrel
