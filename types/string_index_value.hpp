// An index into a string table as a value: one signed 32-bit word where -1 is null and -2 is
// unknown. As an unsigned 32-bit number the indices run from 0 to 0xFFFFFFFD.
#pragma once

#include "types/default_texts.hpp"

#include <cstdint>

namespace Vantrel {

class StringIndexValue {
public:
    using raw_t = std::int32_t;
    static constexpr raw_t null_raw = -1;
    static constexpr raw_t unknown_raw = -2;

    constexpr StringIndexValue() noexcept = default;

    static constexpr StringIndexValue from_raw(raw_t raw) noexcept { return StringIndexValue(raw); }
    static constexpr StringIndexValue null() noexcept { return StringIndexValue(null_raw); }
    static constexpr StringIndexValue unknown() noexcept { return StringIndexValue(unknown_raw); }

    // The largest index a string table addressed by string cells can hold.
    static constexpr std::uint32_t max_index() noexcept { return 0xFFFFFFFDu; }

    constexpr raw_t raw() const noexcept { return _raw; }
    constexpr bool is_null() const noexcept { return _raw == null_raw; }
    constexpr bool is_unknown() const noexcept { return _raw == unknown_raw; }

    // The index as an unsigned number; null and unknown raise InternalError.
    std::uint32_t index() const {
        if (_raw == null_raw) [[unlikely]]
            _raise_value_error("null string index value");
        if (_raw == unknown_raw) [[unlikely]]
            _raise_value_error("unknown string index value");
        return static_cast<std::uint32_t>(_raw);
    }

    friend constexpr bool operator==(StringIndexValue, StringIndexValue) noexcept = default;

private:
    constexpr explicit StringIndexValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = null_raw;
};

} // namespace Vantrel
