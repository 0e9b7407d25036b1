// The packed integer cell encodings: 1, 2, 4 and 8 bytes, signed or unsigned (no unsigned 8-byte
// cells), each with its null and unknown ("error") codes in band. An unsigned width gives up its
// two greatest values (null the greatest, error the next), a signed width its two least (error
// the least, null the next). The 64-bit codes are those of IntegerValue.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Vantrel::ChunkTable {

inline constexpr std::int64_t NULL_INT64 = std::numeric_limits<std::int64_t>::min() + 1;
inline constexpr std::int64_t ERROR_INT64 = std::numeric_limits<std::int64_t>::min();

template <class T>
struct PackedIntegerValue {
    static_assert(std::is_integral_v<T> && !(std::is_unsigned_v<T> && sizeof(T) == 8));

    using packed_type = T;
    static constexpr bool is_signed = std::is_signed_v<T>;
    static constexpr std::uint8_t width = sizeof(T);
    static constexpr T null_code = is_signed ? static_cast<T>(std::numeric_limits<T>::min() + 1)
                                             : std::numeric_limits<T>::max();
    static constexpr T error_code = is_signed ? std::numeric_limits<T>::min()
                                              : static_cast<T>(std::numeric_limits<T>::max() - 1);

    // Bounds of the ordinary values, in the 64-bit domain.
    static constexpr std::int64_t min_value() {
        return is_signed ? static_cast<std::int64_t>(std::numeric_limits<T>::min()) + 2 : 0;
    }
    static constexpr std::int64_t max_value() {
        return is_signed ? static_cast<std::int64_t>(std::numeric_limits<T>::max())
                         : static_cast<std::int64_t>(std::numeric_limits<T>::max()) - 2;
    }
    static constexpr bool fits(std::int64_t v) { return v >= min_value() && v <= max_value(); }

    // A cell in the 64-bit encoding: the codes become the 64-bit codes.
    static constexpr std::int64_t to_int64(T cell) {
        if (cell == null_code) return NULL_INT64;
        if (cell == error_code) return ERROR_INT64;
        return static_cast<std::int64_t>(cell);
    }

    // "uint8", "int8", "uint16", ..., "int64".
    static constexpr const char *name() {
        if constexpr (sizeof(T) == 1) return is_signed ? "int8" : "uint8";
        else if constexpr (sizeof(T) == 2) return is_signed ? "int16" : "uint16";
        else if constexpr (sizeof(T) == 4) return is_signed ? "int32" : "uint32";
        else return "int64";
    }
};

} // namespace Vantrel::ChunkTable
