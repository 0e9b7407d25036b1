#include "table/table_info_for_calc_compiler.hpp"

#include "table/raw_table.hpp"

namespace Vantrel::Table {

TableInfoForCalcCompiler::TableInfoForCalcCompiler(const RawTable &table, std::optional<Name> table_name)
    : _name(std::move(table_name)), _source_table(&table) {
    _columns.reserve(table.column_count());
    for (unsigned int i = 0; i < table.column_count(); ++i) {
        const RawColumn &column = table.column(i);
        _columns.push_back(Column{column.name(), column.type(), column.properties(), &column});
    }
    _index_columns();
}

TableInfoForCalcCompiler::TableInfoForCalcCompiler(std::vector<Column> columns) : _columns(std::move(columns)) {
    _index_columns();
}

void TableInfoForCalcCompiler::_index_columns() {
    _index.reserve(_columns.size());
    for (std::uint32_t i = 0; i < _columns.size(); ++i) _index.emplace(_columns[i].name, i); // the first one stays
}

std::optional<std::uint32_t> TableInfoForCalcCompiler::find(const Name &name) const {
    auto found = _index.find(name);
    if (found == _index.end()) return std::nullopt;
    return found->second;
}

} // namespace Vantrel::Table
