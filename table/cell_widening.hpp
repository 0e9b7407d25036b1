// Typed copying of cells between storage kinds: a cell keeps its kind, or an integer cell moves to
// a wider integer kind with its null and unknown codes becoming the wider kind's. Operations that
// copy whole runs of cells choose one instance per pair of kinds up front, so the loops over the
// cells test nothing.
#pragma once

#include "table/column_copier.hpp"
#include "table/column_type.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <type_traits>

namespace Vantrel::Table {

// Calls f(std::type_identity<Cell>{}) with the C++ type of a storage kind's cells.
template <class F>
decltype(auto) dispatch_storage_kind(StorageKind kind, F &&f) {
    switch (kind) {
    case StorageKind::Double: return f(std::type_identity<double>{});
    case StorageKind::Int8: return f(std::type_identity<std::int8_t>{});
    case StorageKind::UInt8: return f(std::type_identity<std::uint8_t>{});
    case StorageKind::Int16: return f(std::type_identity<std::int16_t>{});
    case StorageKind::UInt16: return f(std::type_identity<std::uint16_t>{});
    case StorageKind::Int32: return f(std::type_identity<std::int32_t>{});
    case StorageKind::UInt32: return f(std::type_identity<std::uint32_t>{});
    case StorageKind::Int64: return f(std::type_identity<std::int64_t>{});
    default: unreachable();
    }
}

// Whether a Src cell can be copied into a Dst cell: the same kind, or an integer into a strictly
// wider integer that is signed when the source is.
template <class Src, class Dst>
inline constexpr bool cell_copy_allowed =
    std::is_same_v<Src, Dst> ||
    (std::is_integral_v<Src> && std::is_integral_v<Dst> && sizeof(Dst) > sizeof(Src) &&
     !(std::is_signed_v<Src> && std::is_unsigned_v<Dst>));

// The cell in the destination kind (cell_copy_allowed pairs only).
template <class Src, class Dst>
inline Dst widen_cell(Src cell) {
    if constexpr (std::is_same_v<Src, Dst>) {
        return cell;
    } else {
        if (cell == CellSentinels<Src>::null) return CellSentinels<Dst>::null;
        if (cell == CellSentinels<Src>::error) return CellSentinels<Dst>::error;
        return static_cast<Dst>(cell);
    }
}

// The null cell of a kind.
template <class Cell>
inline constexpr Cell null_cell() {
    return CellSentinels<Cell>::null;
}

// Calls f(std::type_identity<Src>{}, std::type_identity<Dst>{}) for a pair of kinds that
// cell_copy_allowed admits. Other pairs: InternalError "Cannot copy between integers and
// non-integers" (one side double) or "Cannot copy to smaller integer type.".
template <class F>
void dispatch_cell_copy(StorageKind from, StorageKind to, F &&f) {
    dispatch_storage_kind(from, [&]<class Src>(std::type_identity<Src>) {
        dispatch_storage_kind(to, [&]<class Dst>(std::type_identity<Dst>) {
            if constexpr (cell_copy_allowed<Src, Dst>)
                f(std::type_identity<Src>{}, std::type_identity<Dst>{});
            else if constexpr (std::is_floating_point_v<Src> != std::is_floating_point_v<Dst>)
                throw InternalError("Cannot copy between integers and non-integers");
            else
                throw InternalError("Cannot copy to smaller integer type.");
        });
    });
}

} // namespace Vantrel::Table
