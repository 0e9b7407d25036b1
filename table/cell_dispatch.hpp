// Dispatch from a column type's width and signedness to one instantiation of a typed cell loop,
// so that loops run over cells of their own C++ type with no per-cell branching.
#pragma once

#include "table/column_type.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <type_traits>

namespace Vantrel::Table {

// Calls f(std::type_identity<Cell>{}) with the integer type of the cell encoding: unsigned 1, 2,
// 4 bytes or signed 1, 2, 4, 8 bytes. The unsigned 8-byte encoding raises InternalError with the
// given message.
template <class F>
decltype(auto) dispatch_integer_cells(const ColumnType &type, const char *unsigned_8_message, F &&f) {
    const bool s = type.is_signed();
    switch (type.width()) {
    case 1:
        if (s) return f(std::type_identity<std::int8_t>{});
        return f(std::type_identity<std::uint8_t>{});
    case 2:
        if (s) return f(std::type_identity<std::int16_t>{});
        return f(std::type_identity<std::uint16_t>{});
    case 4:
        if (s) return f(std::type_identity<std::int32_t>{});
        return f(std::type_identity<std::uint32_t>{});
    default:
        if (s) return f(std::type_identity<std::int64_t>{});
        throw VANTREL_INTERNAL_ERROR(unsigned_8_message);
    }
}

// The unsigned 1-, 2- and 4-byte encodings of string cells; any other raises InternalError with
// the given message.
template <class F>
decltype(auto) dispatch_string_cells(const ColumnType &type, const char *message, F &&f) {
    if (type.is_signed()) throw VANTREL_INTERNAL_ERROR(message);
    switch (type.width()) {
    case 1: return f(std::type_identity<std::uint8_t>{});
    case 2: return f(std::type_identity<std::uint16_t>{});
    case 4: return f(std::type_identity<std::uint32_t>{});
    default: throw VANTREL_INTERNAL_ERROR(message);
    }
}

// As dispatch_integer_cells, with doubles passed as double.
template <class F>
decltype(auto) dispatch_cells(const ColumnType &type, const char *unsigned_8_message, F &&f) {
    if (type.is_double()) return f(std::type_identity<double>{});
    return dispatch_integer_cells(type, unsigned_8_message, std::forward<F>(f));
}

} // namespace Vantrel::Table
