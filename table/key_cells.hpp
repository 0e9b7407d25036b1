// Small pieces that the table operations reading keys and cells share: 64-bit key codes with
// their two sentinels, cell loads and stores that tolerate unaligned cells, compile-time choices
// made from run-time values, and a timer stopped under its label when its scope ends.
#pragma once

#include "table/column_type.hpp"

#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace Vantrel::Table {

// The 64-bit key codes of the unknown and null cells of every width.
inline constexpr std::int64_t KEY_UNKNOWN = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t KEY_NULL = KEY_UNKNOWN + 1;

// Starts a timer that is stopped under its label when the scope ends, also by an exception.
class ScopedLabelTimer {
public:
    explicit ScopedLabelTimer(std::string label) : _label(std::move(label)) {}
    ~ScopedLabelTimer() { _timer.stop(std::move(_label)); }
    ScopedLabelTimer(const ScopedLabelTimer &) = delete;
    ScopedLabelTimer &operator=(const ScopedLabelTimer &) = delete;

private:
    TimerGuard _timer;
    std::string _label;
};

// Cells may lie unaligned (over a mapped file): loads and stores go through memcpy.
template <class Cell>
inline Cell load_cell(const void *head, std::uint32_t row) {
    Cell value;
    std::memcpy(&value, static_cast<const std::byte *>(head) + std::size_t(row) * sizeof(Cell), sizeof(Cell));
    return value;
}

template <class Cell>
inline void store_cell(void *head, std::uint32_t row, Cell value) {
    std::memcpy(static_cast<std::byte *>(head) + std::size_t(row) * sizeof(Cell), &value, sizeof(Cell));
}

// Calls f(std::true_type{}) or f(std::false_type{}): a run-time choice made a compile-time one.
template <class F>
decltype(auto) dispatch_bool(bool value, F &&f) {
    if (value) return f(std::true_type{});
    return f(std::false_type{});
}

// Calls f(std::type_identity<Cell>{}) with the unsigned integer type of a cell width (1, 2, 4 or
// 8 bytes): cells moved bit for bit whatever their interpretation. InternalError "Bad value!"
// for any other width.
template <class F>
decltype(auto) dispatch_width(unsigned width, F &&f) {
    switch (width) {
    case 1: return f(std::type_identity<std::uint8_t>{});
    case 2: return f(std::type_identity<std::uint16_t>{});
    case 4: return f(std::type_identity<std::uint32_t>{});
    case 8: return f(std::type_identity<std::uint64_t>{});
    default: throw InternalError("Bad value!");
    }
}

// A narrow cell widened to a 64-bit key code, its sentinels turned into the 64-bit ones.
template <class Cell>
inline std::int64_t widen_key(Cell cell) {
    if constexpr (sizeof(Cell) == 8) {
        return static_cast<std::int64_t>(cell);
    } else {
        if (cell == CellSentinels<Cell>::error) return KEY_UNKNOWN;
        if (cell == CellSentinels<Cell>::null) return KEY_NULL;
        return static_cast<std::int64_t>(cell);
    }
}

} // namespace Vantrel::Table
