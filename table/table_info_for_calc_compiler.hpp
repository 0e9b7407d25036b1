// What the code that types, interprets and compiles expressions knows of the table it runs on:
// the columns in order with their names, types and properties, and an index from column name
// (ignoring case) to position.
#pragma once

#include "common/name.hpp"
#include "table/column_properties.hpp"
#include "table/column_type.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Vantrel::Table {

class RawColumn;
class RawTable;

class TableInfoForCalcCompiler {
public:
    struct Column {
        Name name;
        ColumnType type;
        ColumnProperties properties;
        // The column of the source table, when the info was built from one; not owned.
        const RawColumn *source_column = nullptr;
    };

    // Describes every column of the table, in order; the table (and so its columns) must outlive
    // the info.
    explicit TableInfoForCalcCompiler(const RawTable &table, std::optional<Name> table_name = std::nullopt);
    // Describes the given columns; no table name and no source table.
    explicit TableInfoForCalcCompiler(std::vector<Column> columns);

    TableInfoForCalcCompiler(TableInfoForCalcCompiler &&) noexcept = default;
    TableInfoForCalcCompiler &operator=(TableInfoForCalcCompiler &&) noexcept = default;

    std::optional<Name> name() const { return _name; }
    std::uint32_t column_count() const { return static_cast<std::uint32_t>(_columns.size()); }
    // Positions below column_count.
    const Column &column(std::uint32_t position) const { return _columns[position]; }
    ColumnType column_type(std::uint32_t position) const { return _columns[position].type; }
    const ColumnProperties &column_properties(std::uint32_t position) const { return _columns[position].properties; }
    const RawColumn *source_column(std::uint32_t position) const { return _columns[position].source_column; }
    const RawTable *source_table() const { return _source_table; }

    // The position of the column of that name (ignoring case). Of two columns whose names differ
    // only in case, the first.
    std::optional<std::uint32_t> find(const Name &name) const;

private:
    void _index_columns();

    std::optional<Name> _name;
    std::vector<Column> _columns;
    std::unordered_map<Name, std::uint32_t> _index;
    const RawTable *_source_table = nullptr;
};

} // namespace Vantrel::Table
