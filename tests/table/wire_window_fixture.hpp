// Window tables built in code for the tests of the wired window-table writer: a raw table with a
// dimension count, aux tables of the same kind, and an optional working set.
#pragma once

#include "table/raw_table.hpp"
#include "table/window_table.hpp"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wire_test {

using namespace Vantrel;
using namespace Vantrel::Table;

// A column of the given cells, stored in the type's width (the cells' C++ type must match it).
template <class Cell>
RawColumn cells_column(const std::string &name, ColumnType type, const std::vector<Cell> &cells,
                       StringTable strings = StringTable()) {
    RawColumn column(Name(name), std::move(type), static_cast<std::uint32_t>(cells.size()), std::move(strings));
    if (!cells.empty()) std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(Cell));
    return column;
}

inline StringTable strings_of(const std::vector<std::string> &texts, const std::string &locale = "en_US") {
    return StringTable(RawStringTable(texts, locale));
}

inline ColumnType string_u32() { return ColumnType::string_column(4); }
inline ColumnType double_type() {
    return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
}
inline ColumnType int64_type() {
    return ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
}
inline ColumnType period_type(PeriodCalendarPtr calendar) {
    return ColumnType(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), std::move(calendar));
}

class TestAuxTable : public AuxTable {
public:
    TestAuxTable(RawTable table, unsigned dimensions) : _table(std::move(table)), _dimensions(dimensions) {}

    unsigned int column_count() const override { return _table.column_count(); }
    unsigned int row_count() const override { return _table.row_count(); }
    const TableProperties &table_properties() const override { return _table.table_properties(); }
    const Name &column_name(unsigned int c) const override { return _table.column_name(c); }
    ColumnType column_type(unsigned int c) const override { return _table.column_type(c); }
    const ColumnProperties &column_properties(unsigned int c) const override { return _table.column_properties(c); }
    const StringTable &string_table(unsigned int c) const override { return _table.string_table(c); }
    const void *get_ptr(unsigned int row, unsigned int c) const override { return _table.get_ptr(row, c); }
    // No contiguous cells: the writer reads aux cells one by one here.
    const void *column_head(unsigned int) const override { return nullptr; }
    RawColumn column_copy(unsigned int c) const override { return _table.column_copy(c); }
    unsigned int dimension_count() const override { return _dimensions; }

private:
    RawTable _table;
    unsigned _dimensions;
};

class TestWindow : public WindowTable {
public:
    TestWindow(RawTable table, unsigned dimensions) : _table(std::move(table)), _dimensions(dimensions) {}

    void add_aux(const std::string &name, RawTable table, unsigned dimensions) {
        _aux.emplace_back(Name(name), std::make_unique<TestAuxTable>(std::move(table), dimensions));
    }
    void set_working_set(const std::vector<std::uint32_t> &rows) { _ws.emplace(rows.size(), rows.data()); }
    RawTable &table() { return _table; }

    unsigned int column_count() const override { return _table.column_count(); }
    unsigned int row_count() const override { return _ws ? _ws->size() : _table.row_count(); }
    const TableProperties &table_properties() const override { return _table.table_properties(); }
    const Name &column_name(unsigned int c) const override { return _table.column_name(c); }
    ColumnType column_type(unsigned int c) const override { return _table.column_type(c); }
    const ColumnProperties &column_properties(unsigned int c) const override { return _table.column_properties(c); }
    const StringTable &string_table(unsigned int c) const override { return _table.string_table(c); }
    const void *get_ptr(unsigned int row, unsigned int c) const override {
        return _table.get_ptr(_ws ? (*_ws)[row] : row, c);
    }
    const void *column_head(unsigned int c) const override { return _ws ? nullptr : _table.column_head(c); }
    RawColumn column_copy(unsigned int c) const override { return _table.column_copy(c); }
    unsigned int dimension_count() const override { return _dimensions; }
    unsigned int aux_table_count() const override { return static_cast<unsigned>(_aux.size()); }
    const Name &aux_table_name(unsigned int a) const override { return _aux.at(a).first; }
    const AuxTable &aux_table(unsigned int a) const override { return *_aux.at(a).second; }
    const RawColumn &column(unsigned int c) const override { return _table.column(c); }
    const WorkingSet *working_set() const override { return _ws ? &*_ws : nullptr; }

private:
    RawTable _table;
    unsigned _dimensions;
    std::vector<std::pair<Name, std::unique_ptr<TestAuxTable>>> _aux;
    std::optional<WorkingSet> _ws;
};

} // namespace wire_test
