// The in-memory table: its properties and a vector of raw columns of equal length. Tables are
// built, passed between stages, written to detail-table files and re-sorted for a new locale in
// this form. Copies of columns share their cells and string tables.
#pragma once

#include "table/raw_column.hpp"
#include "table/table_base.hpp"
#include "table/table_properties.hpp"

#include <string>
#include <vector>

namespace Vantrel {
struct Env;
}

namespace Vantrel::Table {

// A raw table's properties and columns moved out, for handing on without copying.
struct ReleasedRawTable {
    ReleasedRawTable() = default;
    ReleasedRawTable(TableProperties properties, std::vector<RawColumn> columns_)
        : table_properties(std::move(properties)), columns(std::move(columns_)) {}
    ReleasedRawTable(ReleasedRawTable &&) = default;
    ReleasedRawTable &operator=(ReleasedRawTable &&) = default;

    TableProperties table_properties;
    std::vector<RawColumn> columns;
};

class RawTable : public TableBase {
public:
    // An empty table: no columns, empty properties.
    RawTable() = default;
    // Validated: at most 2^32 - 1 columns, all of the first column's row count.
    explicit RawTable(TableProperties properties, std::vector<RawColumn> columns = {});
    explicit RawTable(ReleasedRawTable released);
    RawTable(RawTable &&) = default;
    RawTable &operator=(RawTable &&) = default;
    ~RawTable() override;

    unsigned int column_count() const override { return static_cast<unsigned int>(_columns.size()); }
    // The first column's row count; 0 without columns.
    unsigned int row_count() const override { return _columns.empty() ? 0 : _columns.front().row_count(); }
    const TableProperties &table_properties() const override { return _table_properties; }
    // A column index at or past the column count raises std::out_of_range.
    const Name &column_name(unsigned int column) const override { return _columns.at(column).name(); }
    ColumnType column_type(unsigned int column) const override { return _columns.at(column).type(); }
    const ColumnProperties &column_properties(unsigned int column) const override {
        return _columns.at(column).properties();
    }
    const StringTable &string_table(unsigned int column) const override { return _columns.at(column).string_table(); }
    const void *get_ptr(unsigned int row, unsigned int column) const override { return _columns.at(column).get_ptr(row); }
    const void *column_head(unsigned int column) const override;
    // The index is not checked: callers pass one below column_count.
    RawColumn column_copy(unsigned int column) const override { return _columns[column]; }
    // Moves the properties and columns out; the table is left empty and usable.
    virtual ReleasedRawTable release();

    TableProperties &table_properties() { return _table_properties; }
    const std::vector<RawColumn> &columns() const { return _columns; }
    const RawColumn &column(unsigned int i) const { return _columns.at(i); }
    RawColumn &column(unsigned int i) { return _columns.at(i); }

    // Column editing; every column must have the first column's row count.
    void add_column(RawColumn column);
    void replace_column(unsigned int where, RawColumn column);
    void insert_column(unsigned int where, RawColumn column);
    void remove_column(unsigned int c);
    // Removes the first column of that name (case-insensitive); InternalError "Tried to remove
    // column "<name>" but it doesn't exist" when there is none.
    void remove_column(const Name &name);
    void rename_column(unsigned int i, Name name);

    // A table sharing the source's columns (cells and string tables) with copied properties.
    static RawTable from_table(const RawTable &source);
    // Afterwards no two string columns of the table share a raw string table.
    void unshare_string_tables();
    // Every string table owns its strings (so the table may outlive a mapping they point into).
    void make_string_tables_owning();
    // Re-sorts the string tables of all string columns under the natural collation of the new
    // locale, renumbers the cells, and stores the new locale.
    void convert_to_locale(const std::string &locale, const Env *env);

private:
    void _validate() const;
    void _check_row_count(const RawColumn &column) const;

    TableProperties _table_properties;
    std::vector<RawColumn> _columns;
};

} // namespace Vantrel::Table
