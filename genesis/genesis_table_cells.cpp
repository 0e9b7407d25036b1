#include "genesis/genesis_table_cells.hpp"

#include "table/cell_dispatch.hpp"
#include "table/column_type.hpp"

#include "common/vantrel_error.hpp"

#include <cstring>
#include <type_traits>

namespace Vantrel::Genesis::detail {

using Table::CellSentinels;

namespace {

template <class Cell, bool Scan, bool Remap>
void gather_loop(const Cell *src, Cell *dst, const std::uint32_t *rows, std::uint32_t n, CodesSeen &seen,
                 const std::uint32_t *map, std::size_t map_size) {
    bool nulls = false, errors = false;
    for (std::uint32_t j = 0; j < n; ++j) {
        Cell cell = src[rows ? rows[j] : j];
        if constexpr (Scan) {
            if constexpr (std::is_same_v<Cell, double>) {
                nulls |= cell == CellSentinels<double>::null;
                errors |= cell != cell;
            } else {
                nulls |= cell == CellSentinels<Cell>::null;
                errors |= cell == CellSentinels<Cell>::error;
            }
        }
        if constexpr (Remap) {
            if (cell < CellSentinels<Cell>::error && std::size_t(cell) < map_size) cell = static_cast<Cell>(map[cell]);
        }
        dst[j] = cell;
    }
    seen.nulls |= nulls;
    seen.errors |= errors;
}

} // namespace

void gather_cells(const Table::RawColumn &source, Table::RawColumn &destination, const Table::WorkingSetContainer &rows,
                  CodesSeen *seen, const std::vector<std::uint32_t> *string_remap) {
    const std::uint32_t n = rows.row_count();
    if (n == 0) return;
    const std::uint32_t *row_list = rows.index() == 1 ? nullptr : rows.working_set().data();
    if (string_remap) VANTREL_ASSERT(!source.type().is_signed());
    CodesSeen local;
    const std::uint32_t *map = string_remap ? string_remap->data() : nullptr;
    const std::size_t map_size = string_remap ? string_remap->size() : 0;
    void *out = destination.writable_head();
    Table::dispatch_cells(source.type(), "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        const Cell *src = source.cells<Cell>();
        Cell *dst = static_cast<Cell *>(out);
        if constexpr (std::is_unsigned_v<Cell>) {
            if (map) {
                if (seen)
                    gather_loop<Cell, true, true>(src, dst, row_list, n, local, map, map_size);
                else
                    gather_loop<Cell, false, true>(src, dst, row_list, n, local, map, map_size);
                return;
            }
        }
        if (!seen && !row_list) {
            std::memcpy(dst, src, std::size_t(n) * sizeof(Cell));
        } else if (seen) {
            gather_loop<Cell, true, false>(src, dst, row_list, n, local, nullptr, 0);
        } else {
            gather_loop<Cell, false, false>(src, dst, row_list, n, local, nullptr, 0);
        }
    });
    if (seen) {
        seen->nulls |= local.nulls;
        seen->errors |= local.errors;
    }
}

std::vector<std::uint32_t> mark_used_strings(const Table::RawColumn &column, const Table::WorkingSetContainer &rows) {
    VANTREL_ASSERT(!column.type().is_signed());
    std::vector<std::uint32_t> map(column.string_table().string_count(), 0);
    const std::uint32_t n = rows.row_count();
    const std::uint32_t *row_list = rows.index() == 1 ? nullptr : rows.working_set().data();
    Table::dispatch_string_cells(column.type(), "Bad value!", [&]<class Cell>(std::type_identity<Cell>) {
        const Cell *cells = column.cells<Cell>();
        const std::size_t size = map.size();
        for (std::uint32_t j = 0; j < n; ++j) {
            const Cell cell = cells[row_list ? row_list[j] : j];
            if (cell < CellSentinels<Cell>::error && cell < size) map[cell] = 1;
        }
    });
    return map;
}

} // namespace Vantrel::Genesis::detail
