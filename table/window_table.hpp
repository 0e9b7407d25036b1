// The abstract tables of result windows: a table with leading dimension columns, and a window
// that also carries auxiliary tables and a row indirection. Other subsystems implement them.
#pragma once

#include "table/table_base.hpp"
#include "table/working_set.hpp"

namespace Vantrel::Table {

class RawTable;

class AuxTable : public TableBase {
public:
    // The number of leading columns that are dimensions (the rest are values).
    virtual unsigned int dimension_count() const = 0;
};

class WindowTable : public AuxTable {
public:
    virtual unsigned int aux_table_count() const = 0;
    virtual const Name &aux_table_name(unsigned int aux) const = 0;
    virtual const AuxTable &aux_table(unsigned int aux) const = 0;
    // Hands the window's content over as a raw table. By default a copy of every cell that
    // get_ptr gives for the window's rows (through whatever row indirection the window applies),
    // sharing the string tables; the window is left unchanged.
    virtual RawTable release_as_raw();
    // The column object behind a window column; the same address as its column_properties.
    virtual const RawColumn &column(unsigned int column) const = 0;
    // The rows of the columns that the window's rows select; null when window row r is row r of
    // every column.
    virtual const WorkingSet *working_set() const = 0;
};

// A raw table holding a copy of every cell of the table (row_count rows read through get_ptr),
// with its column names, types, string tables (shared) and properties (copied).
RawTable copy_to_raw_table(const TableBase &table);

} // namespace Vantrel::Table
