// A table whose columns are still chunk vectors: what a reader or a data-flow vertex produced,
// with the table's properties and each column's name and properties. It goes out once, either
// released into the table core's raw table (every chunk copied into the cells of an ordinary raw
// column) or written straight into a Ledra detail file.
#pragma once

#include "chunk_table/typed_chunk_vector.hpp"

#include "table/column_properties.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_properties.hpp"

#include "common/env.hpp"
#include "common/file_sink.hpp"
#include "common/name.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::ChunkTable {

class ChunkTable {
public:
    // Fails "Assertion failed: table_properties.system().has(Table::TableProperties::LOCALE_PROPERTY)"
    // without the locale property, the assertions on the three lengths when they differ, and
    // "Assertion failed: _data.column_data[i]->size() == row_count" when the chunk vectors hold
    // different numbers of values (every raw column and writer is sized by the first vector).
    ChunkTable(Table::TableProperties table_properties, std::vector<Name> column_names,
               std::vector<std::unique_ptr<TypedChunkVector>> column_data,
               std::vector<Table::ColumnProperties> column_properties);

    // The four parts a table is made of, taken out of it (the table is left empty).
    struct Parts {
        Table::TableProperties table_properties;
        std::vector<Name> column_names;
        std::vector<std::unique_ptr<TypedChunkVector>> column_data;
        std::vector<Table::ColumnProperties> column_properties;
    };
    Parts take_apart() &&;

    unsigned column_count() const { return static_cast<unsigned>(_data.column_data.size()); }
    // The size of the first chunk vector; 0 without columns.
    std::uint32_t row_count() const;
    // A column number past the end throws std::out_of_range "invalid vector subscript".
    const Name &column_name(unsigned column) const;
    Table::ColumnType column_type(unsigned column) const;
    Table::ColumnProperties &column_properties(unsigned column);
    const Table::TableProperties &table_properties() const { return _data.table_properties; }

    // Every column becomes a raw column of its final type, filled by copying its chunks; the
    // chunk vectors are emptied and their cache files removed; "_min_value" and "_max_value" are
    // recorded for integer-coded columns. The names and properties stay with this table.
    // Columns whose properties ask to be ordered by another column are given that order.
    Table::ReleasedRawTable release(const Env &env);

    // Writes the table into a Ledra detail file through the detail-table writer, streaming every
    // column's chunks (spilled ones from their file) straight into the file; the string columns
    // are sorted first, all at once. "_min_value" and "_max_value" are recorded in the column
    // properties of every integer-coded column that holds a value. With a completion function,
    // the cache files are removed before it runs. `name` names the file in progress texts.
    void write_detail(IO::FileSink &sink, Env &env, const Table::NameStringMap &extra_properties,
                      const std::string &name, bool keep_log, bool unused,
                      const std::optional<std::string> &expected_hash, std::function<void()> when_written);

private:
    void _check_lengths() const;
    void _check_column(unsigned column) const;

    struct Data {
        Table::TableProperties table_properties;
        std::vector<Name> column_names;
        std::vector<std::unique_ptr<TypedChunkVector>> column_data;
        std::vector<Table::ColumnProperties> column_properties;
    } _data;
};

// The kind named exactly (case-sensitive) by a type attribute: "boolean", "integer", "fixed100",
// "double", "string", "date", "period", "datetime"; anything else raises VantrelError at the
// attribute's origin.
ChunkVectorType parse_chunk_vector_type(const Origin &origin, const std::string &name);

} // namespace Vantrel::ChunkTable
