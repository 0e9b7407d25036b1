// The read interface through which the engine looks at every kind of table.
#pragma once

#include "table/table_properties.hpp"

namespace Vantrel::Table {

class TableBase {
public:
    virtual ~TableBase() = default;

    virtual const TableProperties &table_properties() const = 0;
};

} // namespace Vantrel::Table
