// A boolean value in one byte: 0 false, any other byte true, 255 null and 254 unknown.
#pragma once

#include "types/default_texts.hpp"

#include <cstdint>
#include <string>

namespace Vantrel {

class BooleanValue {
public:
    using raw_t = std::uint8_t;
    static constexpr raw_t null_raw = 255;
    static constexpr raw_t unknown_raw = 254;

    constexpr BooleanValue() noexcept = default;

    static constexpr BooleanValue from_raw(raw_t raw) noexcept { return BooleanValue(raw); }
    static constexpr BooleanValue null() noexcept { return BooleanValue(null_raw); }
    static constexpr BooleanValue unknown() noexcept { return BooleanValue(unknown_raw); }
    static constexpr BooleanValue from_bool(bool value) noexcept { return BooleanValue(value ? 1 : 0); }

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw == unknown_raw; }

    bool value() const {
        if (_raw >= unknown_raw) [[unlikely]]
            _raise_value_error(_raw == null_raw ? "null boolean value" : "unknown boolean value");
        return _raw != 0;
    }

    // The text of the default boolean format: "True", "False", "" for null, "<unknown>".
    // The reference points into format data that the calling thread's format cache keeps.
    const std::string &to_string() const;

    friend constexpr bool operator==(BooleanValue, BooleanValue) noexcept = default;

private:
    constexpr explicit BooleanValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

} // namespace Vantrel
