// The read interface through which the engine looks at every kind of table: a row of equally
// long columns, each with a name, a type, properties, a string table and cells, plus the table's
// properties. Everything that reads tables is written against this interface.
#pragma once

#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/string_table.hpp"
#include "table/table_properties.hpp"

#include "common/name.hpp"

#include <cstdint>
#include <optional>

namespace Vantrel::Table {

class RawColumn;

using ColumnIndex = std::uint32_t;

class TableBase {
public:
    virtual ~TableBase() = default;

    virtual unsigned int column_count() const = 0;
    virtual unsigned int row_count() const = 0;
    virtual const TableProperties &table_properties() const = 0;
    virtual const Name &column_name(unsigned int column) const = 0;
    // The type with, for period columns, the shared period calendar.
    virtual ColumnType column_type(unsigned int column) const = 0;
    virtual const ColumnProperties &column_properties(unsigned int column) const = 0;
    // Meaningful for string columns.
    virtual const StringTable &string_table(unsigned int column) const = 0;
    // The cell of a row (row first, column second); width bytes of the column type.
    virtual const void *get_ptr(unsigned int row, unsigned int column) const = 0;
    // The column's cells when they lie contiguously in the table's row order, else null.
    virtual const void *column_head(unsigned int column) const = 0;
    // A copy of the column as a free-standing raw column.
    virtual RawColumn column_copy(unsigned int column) const = 0;
};

// The index of the first column, in order, whose name equals the name case-insensitively.
std::optional<unsigned int> find_column(const TableBase &table, const Name &name);

// Same column count, and every column of `a` has a namesake in `b` whose type reconciles with
// its own.
bool identically_structured(const TableBase &a, const TableBase &b);

} // namespace Vantrel::Table
