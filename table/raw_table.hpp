// The in-memory table.
#pragma once

#include "table/table_base.hpp"
#include "table/table_properties.hpp"

namespace Vantrel::Table {

class RawTable : public TableBase {
public:
    // An empty table: no columns, empty properties.
    RawTable() = default;
    explicit RawTable(TableProperties properties) : _table_properties(std::move(properties)) {}
    RawTable(RawTable &&) noexcept = default;
    RawTable &operator=(RawTable &&) noexcept = default;

    const TableProperties &table_properties() const override { return _table_properties; }

private:
    TableProperties _table_properties;
};

} // namespace Vantrel::Table
