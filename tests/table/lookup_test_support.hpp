// Building small columns and tables for the tests of lookups, filters, the cell copier and the
// string-table merge.
#pragma once

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"

#include "tests/table/table_test_support.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lookup_test {

using namespace Vantrel;
using namespace Vantrel::Table;

// A string table owning copies of the texts in the given order, with sort keys when given.
inline StringTable strings_table(const std::vector<std::string> &texts, StringOrdering ordering = StringOrdering::natural,
                                 const std::string &locale = "en_US", const std::vector<std::string> *sort_keys = nullptr) {
    return StringTable(table_test::raw_table(texts, ordering, locale, sort_keys));
}

// A column of the cells (stored as Cell, whatever the type's interpretation).
template <class Cell>
RawColumn cells_column(const std::string &name, ColumnType type, const std::vector<Cell> &cells,
                       StringTable strings = StringTable()) {
    RawColumn column(Name(name), type, static_cast<std::uint32_t>(cells.size()), std::move(strings));
    if (!cells.empty()) std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(Cell));
    return column;
}

// The cells of a column of any width, zero-extended to 64 bits.
inline std::vector<std::uint64_t> cell_bits(const RawColumn &column) {
    std::vector<std::uint64_t> bits(column.row_count(), 0);
    const unsigned w = column.type().width();
    for (std::uint32_t r = 0; r < column.row_count(); ++r)
        std::memcpy(&bits[r], static_cast<const std::byte *>(column.head()) + std::size_t(r) * w, w);
    return bits;
}

inline ColumnType integer_type(unsigned width, bool is_signed) {
    return ColumnType(TypeInterpretation::INTEGER, ColumnType::convert_width(static_cast<std::uint8_t>(width)),
                      is_signed ? TypeSignedness::SIGNED : TypeSignedness::UNSIGNED);
}

inline ColumnType double_type() {
    return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
}

inline WorkingSet working_set(const std::vector<std::uint32_t> &rows) {
    return WorkingSet(rows.size(), rows.data());
}

} // namespace lookup_test
