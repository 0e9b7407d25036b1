// Printing a window table with the rows of its auxiliary tables placed among the main rows.
#include "table/cell_access.hpp"
#include "table/print_table.hpp"
#include "table/print_table_internals.hpp"

#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace Vantrel::Table {

namespace {

struct AuxPlacement {
    unsigned index = 0;
    const AuxTable *table = nullptr;
    std::string name;
    // Leading columns shared with the main table's dimensions by position and name.
    unsigned depth = 0;
    // The first virtual row of its block (its rows, then its placeholder row).
    std::uint64_t offset = 0;
    std::uint32_t rows = 0;
    // The next row not placed yet.
    std::uint32_t cursor = 0;
};

unsigned depth_of(const WindowTable &main, const AuxTable &aux) {
    unsigned j = 0;
    while (j < main.dimension_count() && j < aux.dimension_count() && j < aux.column_count() &&
           aux.column_name(j) == main.column_name(j))
        ++j;
    return j;
}

} // namespace

void print_table(const WindowTable &table, std::ostream &out, Logger &logger, unsigned, PrintFlags flags,
                 char separator) {
    if (table.aux_table_count() == 0) {
        print_table(static_cast<const TableBase &>(table), out, logger, 0, flags, separator);
        return;
    }
    const unsigned m = table.row_count(), dims = table.dimension_count(), columns = table.column_count();
    const unsigned header_rows = has_flag(flags, PrintFlags::Headers) ? header_row_count(table) : 0;

    std::vector<AuxPlacement> aux;
    bool grand_only = true;
    for (unsigned i = 0; i < table.aux_table_count(); ++i) {
        AuxPlacement a;
        a.index = i;
        a.table = &table.aux_table(i);
        a.name = table.aux_table_name(i).text();
        a.depth = depth_of(table, *a.table);
        a.rows = a.table->row_count();
        grand_only = grand_only && a.depth == 0;
        aux.push_back(std::move(a));
    }
    std::sort(aux.begin(), aux.end(), [](const AuxPlacement &a, const AuxPlacement &b) {
        return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
    });
    std::uint64_t v = m;
    for (AuxPlacement &a : aux) {
        if (std::uint64_t(a.rows) + 1 > MAX_ROWS - v - header_rows) throw VantrelError("Too many rows in output table");
        a.offset = v;
        v += std::uint64_t(a.rows) + 1;
    }

    // The printed rows as virtual row numbers.
    std::vector<std::uint32_t> printed;
    auto list = [&](std::uint64_t row) {
        if (printed.size() >= MAX_ROWS) return false;
        printed.push_back(static_cast<std::uint32_t>(row));
        return true;
    };
    if (grand_only) {
        for (unsigned r = 0; r < m; ++r) list(r);
    } else if (m > 0) {
        list(0);
        bool full = false;
        for (unsigned i = 1; i <= m && !full; ++i) {
            const unsigned this_break = i < m ? count_equal_leading_columns(table, i - 1, table, i, dims) : 0;
            VANTREL_ASSERT(this_break != table.dimension_count());
            const unsigned level = this_break + 1;
            for (AuxPlacement &a : aux) {
                if (a.depth < level) continue;
                if (a.cursor < a.rows && count_equal_leading_columns(*a.table, a.cursor, table, i - 1, level) == level) {
                    full = !list(a.offset + a.cursor++);
                    while (!full && a.cursor < a.rows &&
                           count_equal_leading_columns(*a.table, a.cursor - 1, *a.table, a.cursor, level) == level)
                        full = !list(a.offset + a.cursor++);
                } else {
                    full = !list(a.offset + a.rows);
                }
                if (full) break;
            }
            if (!full && i < m) full = !list(i);
        }
    }
    for (const AuxPlacement &a : aux) {
        if (a.depth != 0) continue;
        for (std::uint32_t r = 0; r < a.rows; ++r)
            if (!list(a.offset + r)) break;
    }
    // Rows that found no place (auxiliary rows that do not follow the main table's order) are not
    // lost: they come last.
    if (!grand_only)
        for (AuxPlacement &a : aux)
            if (a.depth > 0)
                while (a.cursor < a.rows && list(a.offset + a.cursor)) ++a.cursor;

    const std::string locale = detail::table_locale(table);
    auto cell = [&](unsigned r, unsigned b) -> PrintGridCell {
        if (r < header_rows)
            return {detail::quoted_if_needed(header_text(r, header_rows, table.column_name(b), table.column_properties(b)),
                                             flags, separator),
                    true};
        const std::uint32_t position = r - header_rows;
        const std::uint32_t row = printed[position];
        if (row < m) return {detail::data_cell_text(table, row, b, flags, locale, separator), false};
        std::uint64_t w = row - m;
        for (const AuxPlacement &a : aux) {
            const TableBase &at = *a.table;
            const unsigned aux_dims = a.table->dimension_count();
            if (w < a.rows) {
                if (b < dims) {
                    const std::optional<unsigned> z = find_column(at, table.column_name(b));
                    if (z && *z < aux_dims)
                        return {detail::data_cell_text(at, static_cast<unsigned>(w), *z, flags, locale, separator), false};
                    return {detail::quoted_if_needed(a.name, flags, separator), false};
                }
                const unsigned column = b - dims + aux_dims;
                if (column >= at.column_count()) return {"", false};
                return {detail::data_cell_text(at, static_cast<unsigned>(w), column, flags, locale, separator), false};
            }
            if (w == a.rows) {
                if (b >= dims) return {"", false};
                const std::optional<unsigned> z = find_column(at, table.column_name(b));
                if (!z || *z >= aux_dims) return {detail::quoted_if_needed(a.name, flags, separator), false};
                // The main row printed last before this placeholder.
                std::optional<std::uint32_t> unmapped_r;
                for (std::uint32_t p = position; p > 0 && !unmapped_r; --p)
                    if (printed[p - 1] < m) unmapped_r = printed[p - 1];
                VANTREL_ASSERT(unmapped_r);
                return {detail::data_cell_text(table, *unmapped_r, *z, flags, locale, separator), false};
            }
            w -= std::uint64_t(a.rows) + 1;
        }
        return {"", false};
    };

    const auto rows = static_cast<unsigned>(printed.size());
    const bool large = columns != 0 && rows > 100000 / columns;
    PrintProgressFunction progress;
    const auto start = std::chrono::steady_clock::now();
    if (large) {
        progress = [&logger](int percent, bool final) { log_print_progress(logger, percent, final); };
        logger.info("Printing table of " + pluralize(rows, "row") + " and " + pluralize(columns, "column") + "...");
    }
    print_grid(cell, [&](unsigned c) { return detail::column_justification(table, c); }, header_rows, rows, columns,
               out, progress, flags, separator);
    if (large) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.3f",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        logger.info(std::string("Done printing table in ") + seconds + " seconds");
    }
}

} // namespace Vantrel::Table
