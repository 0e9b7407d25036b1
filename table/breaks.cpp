#include "table/breaks.hpp"

#include "table/key_cells.hpp"

#include <cstring>

namespace Vantrel::Table {

namespace {

// Whether two rows of a column hold the same bytes.
using CellsEqual = bool (*)(const void *cells, std::uint32_t a, std::uint32_t b);

template <class Cell>
bool cells_equal(const void *cells, std::uint32_t a, std::uint32_t b) {
    return load_cell<Cell>(cells, a) == load_cell<Cell>(cells, b);
}

CellsEqual cells_equal_for(unsigned width) {
    return dispatch_width(width, []<class Cell>(std::type_identity<Cell>) -> CellsEqual { return &cells_equal<Cell>; });
}

} // namespace

std::vector<RawColumn> breaks(const std::vector<RawColumn> &break_columns, const WorkingSetContainer &wsc,
                              std::optional<Name> first, std::optional<Name> last, std::optional<Name> index,
                              std::optional<Name> level) {
    VANTREL_ASSERT(!break_columns.empty());
    const std::uint32_t n = break_columns.front().row_count();
    const std::uint32_t selected = wsc.row_count();
    // Rows outside the selection get no index or level: null.
    const bool partial = wsc.index() >= 2 || selected == 0;
    const ColumnType boolean(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED);
    ColumnType counter(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED);
    if (partial) counter = counter.with_nulls();

    std::vector<RawColumn> out;
    std::uint8_t *first_cells = nullptr, *last_cells = nullptr;
    std::uint32_t *index_cells = nullptr, *level_cells = nullptr;
    auto make = [&](std::optional<Name> &name, const ColumnType &type, int fill) -> void * {
        if (!name) return nullptr;
        out.emplace_back(std::move(*name), type, n);
        void *cells = out.back().writable_head();
        if (fill >= 0) std::memset(cells, fill, std::size_t(n) * type.width());
        return cells;
    };
    first_cells = static_cast<std::uint8_t *>(make(first, boolean, 0));
    last_cells = static_cast<std::uint8_t *>(make(last, boolean, 0));
    index_cells = static_cast<std::uint32_t *>(make(index, counter, partial ? 0xFF : -1));
    level_cells = static_cast<std::uint32_t *>(make(level, counter, partial ? 0xFF : -1));

    std::vector<CellsEqual> equal;
    for (const RawColumn &column : break_columns) equal.push_back(cells_equal_for(column.type().width()));
    const auto keys = static_cast<std::uint32_t>(break_columns.size());
    std::uint32_t q = 0, group_index = 0;
    for (std::uint32_t position = 0; position < selected; ++position) {
        const std::uint32_t p = wsc.row(position);
        std::uint32_t k = 0;
        if (position > 0)
            while (k < keys && equal[k](break_columns[k].head(), p, q)) ++k;
        if (position > 0 && k == keys) {
            ++group_index;
        } else {
            if (position > 0 && last_cells) last_cells[q] = 1;
            if (first_cells) first_cells[p] = 1;
            group_index = 1;
        }
        if (index_cells) index_cells[p] = group_index;
        if (level_cells) level_cells[p] = k;
        q = p;
    }
    if (selected > 0 && last_cells) last_cells[q] = 1;

    const WorkingSet *ws = wsc.maybe_readonly_working_set();
    for (RawColumn &column : out) column.update_min_max_properties(ws);
    return out;
}

} // namespace Vantrel::Table
