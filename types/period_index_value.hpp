// A period of some period calendar, held as one signed 32-bit index.
#pragma once

#include "common/vantrel_error.hpp"

#include <cstdint>

namespace Vantrel {

// What the index counts (months, quarters, fiscal weeks...) is known only to the period
// calendar that goes with it. Two values are reserved and shared with DateValue:
// 0x80000001 is null (no value) and 0x80000000 is unknown (a value that cannot be determined).
class PeriodIndexValue {
public:
    using raw_t = std::int32_t;
    using index_t = std::int32_t;

    static constexpr raw_t NULL_RAW = static_cast<raw_t>(-2147483647);        // 0x80000001
    static constexpr raw_t UNKNOWN_RAW = static_cast<raw_t>(-2147483647 - 1); // 0x80000000
    static constexpr index_t MIN_INDEX = -2147483646;

    constexpr PeriodIndexValue() : _raw(NULL_RAW) {}

    static constexpr PeriodIndexValue null() { return PeriodIndexValue(NULL_RAW); }
    static constexpr PeriodIndexValue unknown() { return PeriodIndexValue(UNKNOWN_RAW); }
    static constexpr PeriodIndexValue from_raw(raw_t raw) { return PeriodIndexValue(raw); }

    // The value holding an index; the reserved integers are refused.
    static PeriodIndexValue from_index(std::int64_t index) {
        if (index < MIN_INDEX || index > INT32_MAX)
            throw VANTREL_INTERNAL_ERROR("period index value out of range");
        return PeriodIndexValue(static_cast<raw_t>(index));
    }

    constexpr raw_t raw() const { return _raw; }
    constexpr bool is_null() const { return _raw == NULL_RAW; }
    constexpr bool is_unknown() const { return _raw == UNKNOWN_RAW; }
    constexpr bool is_valid() const { return _raw >= MIN_INDEX; }

    // The index; callers test for null and unknown first.
    index_t index() const {
        if (_raw == NULL_RAW) throw VANTREL_INTERNAL_ERROR("null period index value");
        if (_raw == UNKNOWN_RAW) throw VANTREL_INTERNAL_ERROR("unknown period index value");
        return _raw;
    }

    friend constexpr bool operator==(PeriodIndexValue a, PeriodIndexValue b) { return a._raw == b._raw; }
    friend constexpr auto operator<=>(PeriodIndexValue a, PeriodIndexValue b) { return a._raw <=> b._raw; }

private:
    constexpr explicit PeriodIndexValue(raw_t raw) : _raw(raw) {}
    raw_t _raw;
};

} // namespace Vantrel
